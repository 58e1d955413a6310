#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "platform/foundation/PropertyList.h"
#include "platform/security/KeyedArchive.h"
#include "tests/adapters/storekit/StoreKitTestSupport.h"

using kivo::Json;
using Model = KivoSDK_AppleOrder_Model;

namespace {

class OrderArchive : public kivo::test::StoreFixture {
protected:
    static Model::Ptr filled(const std::string& orderId) {
        auto r = std::make_shared<Model>();
        r->productId = "gems60";
        r->receiptData = "UkVDRUlQVA==";
        r->order_id = orderId;
        r->msg = "支付完成";
        r->quantity = 3;
        r->payment = "0.99";
        r->applePay_type = 2;
        r->payment_code = "USD";
        r->transactionId = "1000000001";
        return r;
    }
};

TEST_F(OrderArchive, ANewRecordTakesItsDefaultsAndACopyLeavesMsgAndQuantity) {
    Model fresh;
    EXPECT_EQ(fresh.quantity, 1);
    EXPECT_EQ(fresh.applePay_type, 0);
    EXPECT_EQ(fresh.timestamp, "1767225600");  // the manual clock's start, whole seconds
    EXPECT_FALSE(fresh.order_id);

    auto r = filled("o-1");
    r->uid = "u";
    r->ext = "e";
    r->originaltransactionId = "900";
    auto copy = r->copyWithZone();
    EXPECT_NE(copy.get(), r.get());
    EXPECT_EQ(copy->encodeWithCoder(), r->encodeWithCoder());  // every archived field
    EXPECT_FALSE(copy->msg);
    EXPECT_EQ(copy->quantity, 1);
}

TEST_F(OrderArchive, SavesOneFilePerOrderAndReadsItBack) {
    auto r = filled("o-1");
    r->timestamp = "1767000000";
    Model::saveOrderInfo(r);
    ASSERT_TRUE(std::filesystem::exists(archivePath("o-1")));
    ASSERT_EQ(events.withCode(10310).size(), 1u);
    EXPECT_EQ(events.withCode(10310)[0].text, "【订单归档】orderId:o-1");

    // A binary property list in the keyed archiver's frame; unset texts are not written.
    auto bytes = kivo::readWholeFile(archivePath("o-1"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->rfind("bplist00", 0), 0u);
    auto plist = kivo::parsePropertyList(*bytes);
    ASSERT_TRUE(plist);
    EXPECT_EQ((*plist)["$archiver"], "NSKeyedArchiver");
    EXPECT_EQ((*plist)["root"]["$class"], "KivoSDK_AppleOrder_Model");
    EXPECT_FALSE((*plist)["root"].contains("uid"));
    EXPECT_FALSE((*plist)["root"].contains("msg"));

    // A later archive of the same order replaces the earlier one.
    r->receiptData = "TkVX";
    Model::saveOrderInfo(r);
    auto loaded = Model::checkLeakFromArchiverFile();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    const auto& back = *(*loaded)[0];
    EXPECT_EQ(back.receiptData, "TkVX");
    EXPECT_EQ(back.order_id, "o-1");
    EXPECT_EQ(back.productId, "gems60");
    EXPECT_EQ(back.payment, "0.99");
    EXPECT_EQ(back.payment_code, "USD");
    EXPECT_EQ(back.applePay_type, 2);
    EXPECT_EQ(back.timestamp, "1767000000");
    EXPECT_EQ(back.transactionId, "1000000001");
    EXPECT_FALSE(back.uid);
    EXPECT_FALSE(back.ext);
    EXPECT_FALSE(back.msg);
}

TEST_F(OrderArchive, ARecordWithoutOrderIdIsNotArchived) {
    for (kivo::OptText id : {kivo::OptText(), kivo::OptText("  ")}) {
        events.clear();
        auto r = filled("x");
        r->order_id = id;
        Model::saveOrderInfo(r);
        auto codes = eventCodes();
        ASSERT_EQ(codes, (std::vector<int>{10320, 10311}));
        EXPECT_EQ(events.events()[0].text,
                  "【订单归/删档 -- 获取路径】订单信息为空,无法获取归档路径。请检查逻辑");
        EXPECT_EQ(events.events()[1].text,
                  "【订单归档-失败】orderId:" + kivo::orNull(id) + " error:路径匹配错误");
    }
}

TEST_F(OrderArchive, DeletingReportsWhetherAFileWentAway) {
    Model::saveOrderInfo(filled("o-2"));
    Model::delOrderInfo(std::string("o-2"));
    Model::delOrderInfo(std::string("o-2"));
    ASSERT_EQ(events.withCode(10314).size(), 1u);
    ASSERT_EQ(events.withCode(10315).size(), 1u);
    EXPECT_EQ(events.withCode(10314)[0].text, "【订单删档】order_id：->o-2");
    EXPECT_FALSE(std::filesystem::exists(archivePath("o-2")));
    events.clear();
    Model::delOrderInfo(std::nullopt);
    EXPECT_EQ(eventCodes(), std::vector<int>{10320});
}

TEST_F(OrderArchive, LoadingReadsEveryAchiverNameAndReportsUnreadableFiles) {
    EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());  // the folder is created empty
    EXPECT_TRUE(std::filesystem::is_directory(archiveFolder()));

    Model::saveOrderInfo(filled("a"));
    std::filesystem::rename(archivePath("a"), archiveFolder() + "/a.achiver.bak");
    Model::saveOrderInfo(filled("b"));
    std::filesystem::copy_file(archivePath("b"), archiveFolder() + "/b.txt");
    kivo::writeFileAtomically(archiveFolder() + "/broken.achiver", "not an archive");
    // An archive whose root is not a record.
    auto other = kivo::NSKeyedArchiver::archivedDataWithRootObject(Json{{"order_id", "c"}}, true, nullptr);
    kivo::writeFileAtomically(archiveFolder() + "/other.achiver", std::string(other->begin(), other->end()));
    events.clear();

    auto loaded = Model::checkLeakFromArchiverFile();
    ASSERT_TRUE(loaded);
    std::set<std::string> ids;
    for (const auto& r : *loaded) ids.insert(*r->order_id);
    EXPECT_EQ(ids, (std::set<std::string>{"a", "b"}));
    auto failures = events.withCode(10313);
    ASSERT_EQ(failures.size(), 2u);
    std::set<std::string> names;
    for (const auto& f : failures) {
        const std::string prefix = "【订单归档-获取失败】 订单信息：fileName->";
        ASSERT_EQ(f.text.rfind(prefix, 0), 0u) << f.text;
        EXPECT_EQ(f.text.back(), ' ');
        names.insert(f.text.substr(prefix.size(), f.text.find(' ', prefix.size()) - prefix.size()));
    }
    EXPECT_EQ(names, (std::set<std::string>{"broken.achiver", "other.achiver"}));
    // Unreadable files stay where they are.
    EXPECT_TRUE(std::filesystem::exists(archiveFolder() + "/broken.achiver"));
}

TEST_F(OrderArchive, AnOrderIdCannotLeaveTheFolder) {
    auto r = filled("../../escape");
    Model::saveOrderInfo(r);
    EXPECT_FALSE(std::filesystem::exists(kivo::AppEnvironment::homePath() + "/escape.achiver"));
    EXPECT_TRUE(std::filesystem::exists(archiveFolder() + "/..%2F..%2Fescape.achiver"));
    auto loaded = Model::checkLeakFromArchiverFile();
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ((*loaded)[0]->order_id, "../../escape");
    Model::delOrderInfo(std::string("../../escape"));
    EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());
}

}  // namespace

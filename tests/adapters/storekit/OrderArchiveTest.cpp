#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "platform/foundation/PropertyList.h"
#include "platform/security/KeyedArchive.h"
#include "tests/adapters/AdaptersTestSupport.h"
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

// Every file whose name holds ".achiver" is an archive; one that cannot be read or decoded may
// still hold a paid order, so it stays where it is and is reported at every load.
TEST_F(OrderArchive, LoadingReadsEveryArchiveNamedSoAndLeavesUnreadableOnesInPlace) {
    EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());  // the folder is created empty
    EXPECT_TRUE(std::filesystem::is_directory(archiveFolder()));

    Model::saveOrderInfo(filled("a"));
    Model::saveOrderInfo(filled("b"));
    std::filesystem::copy_file(archivePath("b"), archiveFolder() + "/c.achiver.old");
    std::filesystem::copy_file(archivePath("b"), archiveFolder() + "/b.txt");
    // What a writer killed mid-write leaves: a temporary file holding a whole archive.
    std::filesystem::copy_file(archivePath("b"), archiveFolder() + "/.kivo-tmp-Ab12Cd");
    // An archive whose name only begins like one.
    std::filesystem::copy_file(archivePath("b"), archiveFolder() + "/.kivo-tmp-ord-9.achiver");
    kivo::writeFileAtomically(archiveFolder() + "/broken.achiver", "not an archive");
    // An archive whose root is not a record.
    auto other = kivo::NSKeyedArchiver::archivedDataWithRootObject(Json{{"order_id", "c"}}, true, nullptr);
    kivo::writeFileAtomically(archiveFolder() + "/other.achiver", std::string(other->begin(), other->end()));
    // Cannot be read at all.
    std::filesystem::create_directory(archiveFolder() + "/folder.achiver");

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        events.clear();
        auto loaded = Model::readArchives();
        ASSERT_TRUE(loaded);
        std::multiset<std::string> files;
        for (const auto& a : *loaded)
            files.insert(*a.record->order_id + " " + std::filesystem::path(a.path).filename().string());
        EXPECT_EQ(files, (std::multiset<std::string>{"a a.achiver", "b b.achiver", "b c.achiver.old",
                                                     "b .kivo-tmp-ord-9.achiver"}));
        EXPECT_FALSE(std::filesystem::exists(archiveFolder() + "/.kivo-tmp-Ab12Cd"));
        std::set<std::string> names;
        for (const auto& f : events.withCode(10313)) {
            const std::string prefix = "【订单归档-获取失败】 订单信息：fileName->";
            ASSERT_EQ(f.text.rfind(prefix, 0), 0u) << f.text;
            EXPECT_EQ(f.text.back(), ' ');
            names.insert(f.text.substr(prefix.size(), f.text.find(' ', prefix.size()) - prefix.size()));
        }
        EXPECT_EQ(names, (std::set<std::string>{"broken.achiver", "other.achiver", "folder.achiver"}));
        EXPECT_EQ(kivo::readWholeFile(archiveFolder() + "/broken.achiver"), std::string("not an archive"));
        EXPECT_TRUE(std::filesystem::exists(archiveFolder() + "/other.achiver"));
        for (const auto& entry : std::filesystem::directory_iterator(archiveFolder()))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos);
    }
    EXPECT_EQ(Model::checkLeakFromArchiverFile()->size(), 4u);
}

TEST_F(OrderArchive, AnArchiveIsReadableByItsOwnerOnlyAndNeverWrittenOverWhenUnreadable) {
    ASSERT_TRUE(Model::saveOrderInfo(filled("o-1")));
    EXPECT_EQ(std::filesystem::status(archivePath("o-1")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    kivo::writeFileAtomically(archivePath("o-1"), "damaged");
    ASSERT_TRUE(Model::saveOrderInfo(filled("o-1")));
    EXPECT_EQ(Model::checkLeakFromArchiverFile()->size(), 1u);
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(archiveFolder())) {
        if (entry.path().filename().string().rfind("o-1.achiver.damaged-", 0) == 0)
            keptAside = kivo::readWholeFile(entry.path().string()) == std::string("damaged");
    }
    EXPECT_TRUE(keptAside);
}

// Every id gets a file of its own, plain ids keep the names they always had, and no id leaves the
// folder; closing one order never deletes another's archive.
TEST_F(OrderArchive, EveryOrderIdHasAFileOfItsOwn) {
    const std::string longId(300, 'x');
    struct Case {
        std::string orderId;
        std::string fileName;  // "" when named by its digest
    } cases[] = {
        {"KV1767225600100001", "KV1767225600100001.achiver"},
        {"a/b", "a%2Fb.achiver"},
        {"a%2Fb", "a%252Fb.achiver"},
        {"../../escape", "..%2F..%2Fescape.achiver"},
        {longId, ""},
        {longId + "y", ""},
    };
    for (const auto& c : cases) ASSERT_TRUE(Model::saveOrderInfo(filled(c.orderId))) << c.orderId;
    EXPECT_FALSE(std::filesystem::exists(kivo::AppEnvironment::homePath() + "/escape.achiver"));
    for (const auto& c : cases) {
        if (!c.fileName.empty()) {
            EXPECT_TRUE(std::filesystem::exists(archiveFolder() + "/" + c.fileName)) << c.fileName;
        }
    }
    size_t digestNamed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(archiveFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_LE(name.size(), 255u);
        digestNamed += name.rfind("%sha256-", 0) == 0;
    }
    EXPECT_EQ(digestNamed, 2u);
    auto loaded = Model::checkLeakFromArchiverFile();
    ASSERT_EQ(loaded->size(), std::size(cases));

    for (size_t closed = 0; closed < std::size(cases); ++closed) {
        SCOPED_TRACE(cases[closed].orderId.substr(0, 20));
        Model::delOrderInfo(cases[closed].orderId);
        std::set<std::string> left;
        const auto records = Model::checkLeakFromArchiverFile();
        for (const auto& r : *records) left.insert(*r->order_id);
        std::set<std::string> want;
        for (size_t i = closed + 1; i < std::size(cases); ++i) want.insert(cases[i].orderId);
        EXPECT_EQ(left, want);
    }
}

}  // namespace

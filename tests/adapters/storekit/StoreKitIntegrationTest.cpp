// Store purchases end to end in one process: the StoreKit component on the simulated store with the
// sample bundle's catalogue, and the server's order handlers against kivo-sandbox.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "adapters/storekit/KivoSDK_ApplePay_Check_UnFinishOrder.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/storekit/StoreKitTestSupport.h"
#include "tests/server/SandboxClient.h"
#include "tests/support/Polling.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::RecordingCommiter;
using kivo::test::SandboxClient;

namespace {

// What this process flushed to disk while recording: the path of each fsync's file or folder.
struct Flushes {
    std::mutex mutex;
    bool recording = false;
    std::vector<std::string> paths;
};
Flushes& flushes() {
    static Flushes f;
    return f;
}

}  // namespace

// Every fsync of this executable's code comes here first.
extern "C" int fsync(int fd) {
    {
        Flushes& f = flushes();
        std::lock_guard lock(f.mutex);
        if (f.recording) {
            std::error_code ec;
            f.paths.push_back(
                std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string());
        }
    }
    static auto* real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

constexpr const char* kGems = "com.palisk.demo.gems60";

class StoreKitIntegration : public kivo::test::StoreFixture {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(KIVO_DEMO_BUNDLE_SOURCE) + "/StoreCatalogue.plist",
                                   kivo::test::bundleDir() + "/StoreCatalogue.plist",
                                   std::filesystem::copy_options::overwrite_existing);
        store = std::make_shared<kivo::SimulatedStore>();
        kivo::StoreKitService::install(store);
        engine = kivo::test::EngineRecorder::install();
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()));
        SandboxClient::registerDealers(
            {"KivoSDK_Order_Msg_order_createOrder", "KivoSDK_order_Msg_orderVerify_apple"});
        SandboxClient::pointAt(client.sandbox().baseUrl());
        kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidFinishLaunchingNotification);
    }
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    // Runs the main queue and the backend's completion queue until done() holds (at most ~20 s).
    template <class Done>
    bool settle(Done done) {
        return kivo::test::eventually(done, [this] {
            run();
            kivo::WorkQueue::httpCompletion().waitUntilIdle();
        });
    }

    RecordingCommiter::Answer request(const std::string& mainOrder, const std::string& subOrder,
                                      const Json& args) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK::ShareInstance().receiveEngineMsg(mainOrder, subOrder, KivoSDK_Tool::getJsonStrWithDic(args),
                                                  commiter);
        EXPECT_TRUE(settle([&] { return !commiter->answers().empty(); })) << mainOrder << "/" << subOrder;
        auto answers = commiter->answers();
        return answers.empty() ? RecordingCommiter::Answer{false, -1, std::nullopt} : answers.front();
    }

    std::string createOrder() {
        auto created = request("order", "createOrder", {{"pay_product_id", kGems}, {"extension", "lvl=3"}});
        EXPECT_TRUE(created.success) << created.text.value_or("");
        return kivo::test::parsedText(created.text).value("order_id", "");
    }

    Json backendOrder(const std::string& orderId) {
        const Json state = client.sandbox().state();
        for (const Json& o : state["orders"])
            if (o["order_id"] == orderId) return o;
        return Json();
    }

    SandboxClient client;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

TEST_F(StoreKitIntegration, TheSampleCatalogueSellsEveryProductTheBackendLists) {
    std::set<std::string> sold;
    for (const auto& p : store->catalogue()) sold.insert(p.productIdentifier);
    const Json state = client.sandbox().state();
    for (const char* list : {"product", "sub_product"}) {
        for (const Json& p : state[list]) {
            SCOPED_TRACE(p.dump());
            EXPECT_TRUE(sold.count(p["pay_product_id"].get<std::string>()));
        }
    }
}

TEST_F(StoreKitIntegration, APurchaseVerifiedByTheBackendClosesItsArchive) {
    const std::string orderId = createOrder();
    ASSERT_FALSE(orderId.empty());
    auto paid = request("apple", "inAppPurchases",
                        {{"order_id", orderId}, {"sku_id", kGems}, {"extension", "lvl=3"}});
    ASSERT_TRUE(paid.success) << paid.code << " " << paid.text.value_or("");
    ASSERT_TRUE(std::filesystem::exists(archivePath(orderId)));

    auto verified = request("orderVerify", "apple", kivo::test::parsedText(paid.text));
    ASSERT_TRUE(verified.success) << verified.text.value_or("");
    EXPECT_TRUE(settle([&] { return !std::filesystem::exists(archivePath(orderId)); }));
    EXPECT_EQ(events.withCode(10314).size(), 1u);
    const Json order = backendOrder(orderId);
    EXPECT_EQ(order["status"], "paid");
    EXPECT_EQ(order["payment"], "990000.000000");
    EXPECT_EQ(order["payment_code"], "USD");
}

// The bytes of a pay's two requests as they reach the backend: the order, then the verification
// with the store's receipt, each in its order, encodings and signature.
TEST_F(StoreKitIntegration, APaySendsTheBackendTheseExactBytes) {
    auto paid = request(
        "kivo", "pay",
        {{"mainOrder", "apple"}, {"productInfo", {{"pay_product_id", kGems}, {"extension", "lvl=3"}}}});
    ASSERT_TRUE(paid.success) << paid.code << " " << paid.text.value_or("");
    const Json created = client.sandbox().requests("/api/recharge/create");
    const Json verified = client.sandbox().requests("/api/recharge/notify/apple");
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(created[0]["body"],
              "_client_type=ios&adfrom=ios&adfrom2=ios_com.palisk.demo&app_id=1001&ext=task:1767225600"
              "&extension=lvl=3&ip=127.0.0.1&pay_product_id=com.palisk.demo.gems60&timestamp=1767225600"
              "&sign=7ec4ecc2a941c95b9b55906d8f0b4b32");
    // The receipt is the store's: {"bundle_id":"com.palisk.demo","in_app":[{"product_id":
    // "com.palisk.demo.gems60","transaction_id":"1000000001","purchase_date":1767225600}]}.
    EXPECT_EQ(
        verified[0]["body"],
        "_client_type=ios&adfrom=ios&adfrom2=ios_com.palisk.demo&app_id=1001&ext=task:1767225600"
        "&extension=lvl=3&ip=127.0.0.1&order_id=KV1767225600100001&payment=990000.000000&payment_code=USD"
        "&receiptData=eyJidW5kbGVfaWQiOiJjb20ucGFsaXNrLmRlbW8iLCJpbl9hcHAiOlt7InByb2R1Y3RfaWQiOiJjb20ucGFs"
        "aXNrLmRlbW8uZ2VtczYwIiwidHJhbnNhY3Rpb25faWQiOiIxMDAwMDAwMDAxIiwicHVyY2hhc2VfZGF0ZSI6MTc2NzIyNTYw"
        "MH1dfQ==&sku_id=com.palisk.demo.gems60&timestamp=1767225600&sign=be93936eb9d7fc2e7f8f3e87b4141232");
}

// Only the order archive must be on disk before the store transaction is finished: a pay flushes
// the archive and its folder, and nothing else (the store's own files are the platform's).
TEST_F(StoreKitIntegration, APayFlushesOnlyItsOrderArchive) {
    const Json pay = {{"mainOrder", "apple"}, {"productInfo", {{"pay_product_id", kGems}}}};
    auto archived = [] { return !std::filesystem::is_empty(archiveFolder()); };
    // The first pay also writes what a launch writes once.
    ASSERT_TRUE(request("kivo", "pay", pay).success);
    ASSERT_TRUE(settle([&] { return !archived(); }));
    {
        std::lock_guard lock(flushes().mutex);
        flushes().recording = true;
    }
    auto paid = request("kivo", "pay", pay);
    EXPECT_TRUE(settle([&] { return !archived(); }));  // verified and closed
    std::vector<std::string> paths;
    {
        std::lock_guard lock(flushes().mutex);
        flushes().recording = false;
        paths.swap(flushes().paths);
    }
    ASSERT_TRUE(paid.success) << paid.code << " " << paid.text.value_or("");
    const std::string folder = std::filesystem::canonical(archiveFolder()).string();
    ASSERT_EQ(paths.size(), 2u) << testing::PrintToString(paths);
    EXPECT_TRUE(paths[0].starts_with(folder + "/" + std::string(kivo::kAtomicTempPrefix))) << paths[0];
    EXPECT_EQ(paths[1], folder);
}

TEST_F(StoreKitIntegration, AnOrderLeftUnverifiedIsVerifiedAtTheNextLaunch) {
    const std::string orderId = createOrder();
    auto paid = request("apple", "inAppPurchases", {{"order_id", orderId}, {"sku_id", kGems}});
    ASSERT_TRUE(paid.success);
    EXPECT_EQ(backendOrder(orderId)["status"], "created");

    // As if the app had ended before verifying: the next launch's check takes the archive up.
    events.clear();
    KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance().checkUnFinishOrder();
    kivo::test::clock().advance(8.0);
    ASSERT_TRUE(settle([&] { return !events.withCode(10315).empty(); }));
    EXPECT_FALSE(std::filesystem::exists(archivePath(orderId)));
    const Json order = backendOrder(orderId);
    EXPECT_EQ(order["status"], "paid");
    EXPECT_EQ(order["pay_state"], "leak");
    // Sent, deleted by the check, then the backend's close message finds nothing left.
    std::vector<int> archiveEvents;
    for (int code : eventCodes())
        if (code >= 10310 && code <= 10320) archiveEvents.push_back(code);
    EXPECT_EQ(archiveEvents, (std::vector<int>{10312, 10314, 10315}));
}

}  // namespace

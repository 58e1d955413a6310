// Paid orders survive what a hostile machine does to palisk: a failing server, archives that
// cannot be read, a full disk and a damaged store queue. Purchases through kivo/pay against
// kivo-sandbox; palisk relaunched on the same home with the manual clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>

#include "platform/foundation/AtomicFile.h"
#include "platform/security/KeyedArchive.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/Polling.h"
#include "tests/support/SandboxBackend.h"

using kivo::Json;
using kivo::test::eventually;
using kivo::test::LiveChild;
using kivo::test::paliskHome;
using kivo::test::SandboxBackend;

namespace {

namespace fs = std::filesystem;

constexpr const char* kVerifyPath = "/api/recharge/notify/apple";
constexpr const char* kStepPath = "/api/game_trace/sdk_step_report";

std::string archiveFolder() {
    return paliskHome() + "/Documents/Kivo_AppleOrder";
}

class PurchaseFaults : public ::testing::Test {
protected:
    void SetUp() override { sandbox = kivo::test::startSandboxForBundle(); }

    // palisk with the manual clock; storeKill arms the simulated store's kill hook; a full disk
    // runs it with no room for any byte of a file (RLIMIT_FSIZE 0, SIGXFSZ ignored) until
    // makeRoom().
    std::unique_ptr<LiveChild> launch(const std::string& storeKill = "", bool fullDisk = false) {
        std::vector<std::string> argv{KIVO_PALISK_BINARY, "--bundle",   kivo::test::testBundle(),
                                      "--home",           paliskHome(), "--manual-clock"};
        if (fullDisk) {
            argv.insert(argv.begin(),
                        {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=0:unlimited \"$@\"", "sh"});
        }
        auto palisk = std::make_unique<LiveChild>(
            argv, std::vector<std::string>{"KIVO_SIMULATED_STORE_KILL=" + storeKill});
        EXPECT_TRUE(palisk->started());
        return palisk;
    }
    static void makeRoom(const LiveChild& palisk) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(::prlimit(palisk.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0) << std::strerror(errno);
    }

    static std::string payLine(int callbackId) {
        Json args = {
            {"mainOrder", "apple"},
            {"productInfo", {{"pay_product_id", "com.palisk.demo.gems60"}, {"extension", "faults"}}}};
        return kivo::test::requestLine("kivo", "pay", callbackId, args);
    }
    static std::optional<Json> answerTo(LiveChild& palisk, int callbackId) {
        return kivo::test::answerTo(palisk, std::to_string(callbackId));
    }

    // One purchase whose verification the server fails: the name of the archive it leaves.
    std::string archiveAnUnverifiedOrder() {
        sandbox->script({kVerifyPath, 500, R"({"message":"Internal Server Error"})", 0, 1});
        auto palisk = launch();
        palisk->send(payLine(1));
        EXPECT_TRUE(answerTo(*palisk, 1));
        EXPECT_EQ(palisk->finish(), 0);
        auto names = archiveNames();
        EXPECT_EQ(names.size(), 1u);
        return names.size() == 1 ? names[0] : "";
    }

    Json orders() const { return sandbox->state()["orders"]; }
    bool allPaid() const {
        for (const Json& o : orders())
            if (o.value("status", "") != "paid") return false;
        return !orders().empty();
    }
    // The SDK step reports of one event code that reached the backend.
    size_t stepReports(const std::string& code, const std::string& holding = "") const {
        size_t n = 0;
        for (const Json& r : sandbox->requests(kStepPath)) {
            const Json& f = r["fields"];
            n += f.value("step", "") == code && f.value("extend", "").find(holding) != std::string::npos;
        }
        return n;
    }
    static std::vector<std::string> archiveNames() {
        std::vector<std::string> names;
        if (fs::is_directory(archiveFolder()))
            for (const auto& e : fs::directory_iterator(archiveFolder()))
                names.push_back(e.path().filename());
        return names;
    }
    // Relaunched with the backend up: the unfinished-order check runs 8 s (manual clock) after
    // launch; every order is paid and every archive closed.
    void relaunchAndVerify() {
        auto palisk = launch();
        palisk->send(":advance 8\n");
        EXPECT_TRUE(eventually([&] { return allPaid() && archiveNames().empty(); }))
            << ::testing::PrintToString(archiveNames());
        EXPECT_EQ(palisk->finish(), 0) << palisk->stderrText();
    }

    std::unique_ptr<SandboxBackend> sandbox;
};

// A server error, a gateway's page, a "come back later", a wrong address or a reply whose code is no
// refusal is no answer about the order: an archive eight days old stays. Only a definite refusal
// (HTTP 200 to 299 with a JSON integer code other than 0, 200 and 10022) deletes it.
TEST_F(PurchaseFaults, AFailingServerNeverDeletesAnArchivedOrder) {
    sandbox->script({kVerifyPath, 502, R"({"code":502,"msg":"Bad Gateway"})", 0, 1});
    {
        auto palisk = launch();
        palisk->send(payLine(1));
        auto answer = answerTo(*palisk, 1);
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["code"], "30301");
        EXPECT_EQ(palisk->finish(), 0);
    }
    auto names = archiveNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string path = archiveFolder() + "/" + names[0];
    // Eight days old.
    auto bytes = kivo::readWholeFile(path);
    ASSERT_TRUE(bytes);
    auto root = kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses(
        {kivo::ArchivedClass::Dictionary, kivo::ArchivedClass::Text, kivo::ArchivedClass::Number},
        std::vector<uint8_t>(bytes->begin(), bytes->end()), nullptr);
    ASSERT_TRUE(root);
    (*root)["timestamp"] = std::to_string(sandbox->now() - 8 * 86400);
    auto aged = kivo::NSKeyedArchiver::archivedDataWithRootObject(*root, true, nullptr);
    ASSERT_TRUE(kivo::writeFileAtomically(path, std::string(aged->begin(), aged->end()), 0600));

    struct Reply {
        int status;
        const char* body;
        bool deletes;
    } replies[] = {
        {500, R"({"message":"Internal Server Error"})", false},
        {502, R"({"code":502,"msg":"Bad Gateway"})", false},
        {200, R"({"code":0,"msg":"server failure"})", false},
        {429, R"({"code":10401,"msg":"Too Many Requests"})", false},
        {404, R"({"code":10401,"msg":"Not Found"})", false},
        {500, R"({"code":10401,"msg":"票据校验失败"})", false},
        {300, R"({"code":5,"msg":"Multiple Choices"})", false},
        {200, R"({"code":10022,"msg":"sign time out"})", false},
        {200, R"({"code":"5","msg":"a text"})", false},
        {200, R"({"code":5.5,"msg":"a fraction"})", false},
        {299, R"({"code":5,"msg":"票据校验失败"})", true},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        sandbox->script({kVerifyPath, reply.status, reply.body, 0, 1});
        const size_t failures = stepReports("10244");
        auto palisk = launch();
        palisk->send(":advance 8\n");
        // The verification's failure event follows the check's decision.
        EXPECT_TRUE(eventually([&] { return stepReports("10244") > failures; }));
        EXPECT_EQ(fs::exists(path), !reply.deletes);
        // The deletion's own report may still be on its way when the failure's has arrived.
        if (reply.deletes) {
            EXPECT_TRUE(eventually([&] { return stepReports("10316") > 0; }));
        }
        EXPECT_EQ(palisk->finish(), 0);
    }
    EXPECT_EQ(stepReports("10316"), 1u);
}

// An archive whose name begins like the atomic writer's temporary files is an archive all the
// same: the next launch verifies its order before it goes.
TEST_F(PurchaseFaults, AnArchiveNamedLikeATemporaryFileIsVerifiedBeforeItGoes) {
    const std::string name = archiveAnUnverifiedOrder();
    ASSERT_FALSE(name.empty());
    const std::string renamed = archiveFolder() + "/.kivo-tmp-ord-9.achiver";
    fs::rename(archiveFolder() + "/" + name, renamed);
    ASSERT_FALSE(allPaid());
    auto palisk = launch();
    palisk->send(":advance 8\n");
    EXPECT_TRUE(eventually([&] { return allPaid() && !fs::exists(renamed); }))
        << ::testing::PrintToString(archiveNames());
    EXPECT_EQ(palisk->finish(), 0) << palisk->stderrText();
    EXPECT_TRUE(allPaid()) << "deleted unverified";
}

// An archive that cannot be decoded stays where it is and is reported at every launch; one under
// another name is still an archive: listed by apple/leakOrder, verified and then deleted.
TEST_F(PurchaseFaults, EveryArchiveIsReadAndAnUnreadableOneStaysInPlace) {
    const std::string name = archiveAnUnverifiedOrder();
    ASSERT_FALSE(name.empty());
    const std::string order = name.substr(0, name.find(".achiver"));
    fs::rename(archiveFolder() + "/" + name, archiveFolder() + "/" + name + ".old");
    ASSERT_TRUE(kivo::writeFileAtomically(archiveFolder() + "/junk.achiver", "bplist00 cut short"));

    for (int launchNo = 1; launchNo <= 2; ++launchNo) {
        SCOPED_TRACE(launchNo);
        auto palisk = launch();
        palisk->send(kivo::test::requestLine("apple", "leakOrder", 9, Json::object()));
        auto leak = answerTo(*palisk, 9);
        ASSERT_TRUE(leak);
        const Json listed = Json::parse((*leak)["content"].get<std::string>(), nullptr, false)["leakOrder"];
        ASSERT_EQ(listed.size(), launchNo == 1 ? 1u : 0u);
        if (launchNo == 1) {
            EXPECT_EQ(listed[0]["order_id"], order);
            palisk->send(":advance 8\n");
            EXPECT_TRUE(
                eventually([&] { return allPaid() && !fs::exists(archiveFolder() + "/" + name + ".old"); }));
        }
        EXPECT_TRUE(eventually([&] { return stepReports("10313", "junk.achiver") >= size_t(launchNo * 2); }));
        EXPECT_EQ(palisk->finish(), 0);
        EXPECT_EQ(kivo::readWholeFile(archiveFolder() + "/junk.achiver"), std::string("bplist00 cut short"));
    }
    EXPECT_EQ(archiveNames(), std::vector<std::string>{"junk.achiver"});
}

// A full disk: the orders paid while nothing could be written (and whose verification failed)
// stay in memory and reach the disk once there is room, on the retry timer or at a normal quit;
// the next launch verifies every one.
TEST_F(PurchaseFaults, PaidOrdersAFullDiskKeptOutAreVerifiedOnceThereIsRoom) {
    for (const bool byQuitting : {false, true}) {
        SCOPED_TRACE(byQuitting ? "room before quitting" : "room while running");
        sandbox->script({kVerifyPath, 500, R"({"message":"Internal Server Error"})", 0, 2});
        const size_t before = orders().size();
        auto palisk = launch("", true);
        for (int id = 1; id <= 2; ++id) {
            palisk->send(payLine(id));
            auto answer = answerTo(*palisk, id);
            ASSERT_TRUE(answer) << palisk->stderrText();
            EXPECT_EQ((*answer)["code"], "30301");
        }
        ASSERT_EQ(orders().size(), before + 2);
        EXPECT_TRUE(archiveNames().empty());
        makeRoom(*palisk);
        if (!byQuitting) {
            palisk->send(":advance 2\n");
            EXPECT_TRUE(eventually([&] { return archiveNames().size() == 2; }));
        }
        EXPECT_EQ(palisk->finish(), 0);
        EXPECT_EQ(archiveNames().size(), 2u);
        // One console line names each file a write of failed, with the error.
        const std::string& console = palisk->stderrText();
        EXPECT_NE(
            console.find("Could not write " + paliskHome() + "/StoreKit/PaymentQueue.json: File too large"),
            std::string::npos);
        EXPECT_NE(console.find(".achiver: File too large"), std::string::npos);
        relaunchAndVerify();
    }
}

// A damaged store queue still gives up the unfinished paid transactions it holds whole: they are
// delivered again at the next launch, archived and verified.
TEST_F(PurchaseFaults, ADamagedStoreQueueStillDeliversItsUnfinishedPayments) {
    // The first payment's archive cannot be written (a file where its folder belongs), so it stays
    // unfinished; palisk is killed once the second is approved, before it hears of it.
    fs::create_directories(fs::path(archiveFolder()).parent_path());
    ASSERT_TRUE(kivo::writeFileAtomically(archiveFolder(), "in the way"));
    {
        auto palisk = launch("approved:2");
        palisk->send(payLine(1));
        ASSERT_TRUE(answerTo(*palisk, 1));
        palisk->send(payLine(2));
        EXPECT_TRUE(palisk->waitForEnd());
        EXPECT_EQ(palisk->endSignal(), SIGKILL) << palisk->stderrText();
    }
    fs::remove(archiveFolder());
    const std::string queuePath = paliskHome() + "/StoreKit/PaymentQueue.json";
    std::string text = *kivo::readWholeFile(queuePath);
    ASSERT_EQ(Json::parse(text, nullptr, false)["queue"].size(), 2u);
    // Cut off inside its list of approvals.
    text.resize(text.find("\"approved\"") + 20);
    ASSERT_TRUE(kivo::writeFileAtomically(queuePath, text));
    relaunchAndVerify();
    EXPECT_EQ(orders().size(), 2u);
}

}  // namespace

// A paid purchase survives palisk being killed at any step: purchases through kivo/pay against
// kivo-sandbox, palisk killed with SIGKILL at named points (the simulated store's kill hook, a
// verification held at the backend, the purchase's answer), then relaunched on the same home with
// the backend up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/Polling.h"
#include "tests/support/SandboxBackend.h"

extern char** environ;

using kivo::Json;
using kivo::test::eventually;
using kivo::test::SandboxBackend;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// palisk on the test bundle and home with the manual clock, its standard input fed line by line
// and its standard output read as it comes; storeKill, when given, arms the simulated store's
// kill hook.
class LivePalisk {
public:
    explicit LivePalisk(const std::string& storeKill = "") {
        std::vector<std::string> argv{KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(),
                                      "--home",           home(),     "--manual-clock"};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("KIVO_SIMULATED_STORE_KILL=", 0) != 0) env.emplace_back(*e);
        }
        if (!storeKill.empty()) env.push_back("KIVO_SIMULATED_STORE_KILL=" + storeKill);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, (kivo::test::homeDir() + "/palisk-stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        signal(SIGPIPE, SIG_IGN);
        stdin_ = in[1];
        reader_ = std::thread([this, fd = out[0]] {
            std::string pending;
            char buf[4096];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
                pending.append(buf, size_t(n));
                for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(pending.substr(0, nl));
                    changed_.notify_all();
                }
            }
            close(fd);
        });
    }
    ~LivePalisk() {
        if (pid_ > 0 && !exited_) kill();
        if (stdin_ >= 0) close(stdin_);
        if (reader_.joinable()) reader_.join();
    }

    static std::string home() { return kivo::test::homeDir() + "/palisk"; }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (stdin_ >= 0) (void)!write(stdin_, text.data(), text.size());
    }
    void closeInput() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
    }

    // The answer to callbackId, once palisk has printed it (at most limit seconds).
    std::optional<Json> answerTo(const std::string& callbackId, double limit = 20) {
        std::unique_lock lock(mutex_);
        std::optional<Json> found;
        changed_.wait_for(lock, std::chrono::duration<double>(limit), [&] {
            for (const auto& text : lines_) {
                Json line = Json::parse(text, nullptr, false);
                if (!line.is_object() || line.value("method", "") != "ReceivePlatformReceipt") continue;
                Json message = Json::parse(line.value("message", ""), nullptr, false);
                if (message.is_object() && message.value("callbackId", "") == callbackId) found = message;
            }
            return found.has_value();
        });
        return found;
    }

    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    // The wait status once palisk has ended; a safety limit kills a hung one.
    int wait(double limit = 30) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "palisk did not end";
                kill();
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool exited_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

bool killedBySigkill(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class PurchaseCrash : public ::testing::Test {
protected:
    void SetUp() override { sandbox = kivo::test::startSandboxForBundle(); }

    static std::string payLine(int callbackId, const std::string& sku) {
        Json args = {{"mainOrder", "apple"},
                     {"productInfo", {{"pay_product_id", sku}, {"extension", "crash"}}}};
        return Json{{"mainOrder", "kivo"},
                    {"subOrder", "pay"},
                    {"callbackId", std::to_string(callbackId)},
                    {"args", args.dump()}}
            .dump();
    }

    // What the store saved: every approval so far, and the transactions still unfinished.
    static Json storeFile() {
        auto text = kivo::readWholeFile(LivePalisk::home() + "/StoreKit/PaymentQueue.json");
        Json saved = text ? Json::parse(*text, nullptr, false) : Json();
        return saved.is_object() ? saved : Json{{"approved", Json::array()}, {"queue", Json::array()}};
    }
    static bool archived(const std::string& orderId) {
        return fs::exists(LivePalisk::home() + "/Documents/Kivo_AppleOrder/" + orderId + ".achiver");
    }
    static bool unfinished(const Json& saved, const std::string& transactionId) {
        for (const Json& t : saved["queue"])
            if (t.value("id", "") == transactionId) return true;
        return false;
    }
    Json backendOrder(const std::string& orderId) const {
        const Json state = sandbox->state();
        for (const Json& o : state["orders"])
            if (o.value("order_id", "") == orderId) return o;
        return Json::object();
    }

    // No approved payment is lost: each is verified by the backend, still archived, or still
    // unfinished in the store (which delivers it again).
    void expectNothingLost() const {
        const Json saved = storeFile();
        for (const Json& payment : saved["approved"]) {
            const std::string order = payment.value("order_id", "");
            const std::string transaction = payment.value("transaction_id", "");
            SCOPED_TRACE(order + " / " + transaction);
            const bool verified = backendOrder(order).value("status", "") == "paid";
            EXPECT_TRUE(verified || archived(order) || unfinished(saved, transaction));
        }
    }
    // After a quiet relaunch every approved payment is verified, and nothing is left over.
    bool settled() const {
        const Json saved = storeFile();
        if (!saved["queue"].empty()) return false;
        for (const Json& payment : saved["approved"]) {
            const std::string order = payment.value("order_id", "");
            if (archived(order) || backendOrder(order).value("status", "") != "paid") return false;
        }
        return true;
    }

    std::unique_ptr<SandboxBackend> sandbox;
};

TEST_F(PurchaseCrash, EveryApprovedPaymentIsVerifiedOnceOrStillKept) {
    enum class By { Store, HeldVerification, Answer };
    struct KillPoint {
        const char* name;
        By by;
        const char* storePoint;
        bool approved;   // the store approved the payment before the kill
        bool mayRepeat;  // the backend may have seen the verification before the kill
    } points[] = {
        {"before the payment is approved", By::Store, "payment", false, false},
        {"between approval and archive", By::Store, "approved", true, false},
        {"between archive and answer", By::Store, "finish", true, true},
        {"during verification", By::HeldVerification, nullptr, true, true},
        {"during the close", By::Answer, nullptr, true, true},
    };
    const char* skus[] = {"com.palisk.demo.gems60", "com.palisk.demo.gems300"};
    int callbackId = 500;
    size_t approvals = 0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(point.name) + ", round " + std::to_string(round));
            const std::string sku = skus[round];
            const std::string pay = payLine(++callbackId, sku);
            {
                LivePalisk palisk(point.by == By::Store ? point.storePoint : "");
                if (point.by == By::HeldVerification) {
                    sandbox->script({"/api/recharge/notify/apple", 200, "", 0, 1, false, true});
                    palisk.send(pay);
                    ASSERT_TRUE(eventually(
                        [&] { return sandbox->get("/__sandbox/held").json().value("held", 0) >= 1; }));
                    palisk.kill();
                    EXPECT_TRUE(killedBySigkill(palisk.wait()));
                    // The backend takes the verification only after palisk has gone: its answer is lost.
                    sandbox->release(1);
                } else if (point.by == By::Answer) {
                    palisk.send(pay);
                    auto answer = palisk.answerTo(std::to_string(callbackId));
                    ASSERT_TRUE(answer);
                    EXPECT_EQ((*answer)["code"], "0");
                    palisk.kill();
                    EXPECT_TRUE(killedBySigkill(palisk.wait()));
                } else {
                    palisk.send(pay);
                    EXPECT_TRUE(killedBySigkill(palisk.wait()));
                }
            }
            const Json saved = storeFile();
            if (point.approved) ++approvals;
            ASSERT_EQ(saved["approved"].size(), approvals);
            expectNothingLost();

            // Relaunched with the backend up: the unfinished-order check runs 8 s (manual clock) after
            // launch.
            {
                LivePalisk palisk;
                palisk.send(":advance 8");
                EXPECT_TRUE(eventually([&] { return settled(); }));
                palisk.send(R"({"mainOrder":"apple","subOrder":"leakOrder","callbackId":"9","args":"{}"})");
                auto leak = palisk.answerTo("9");
                ASSERT_TRUE(leak);
                EXPECT_EQ(Json::parse((*leak)["content"].get<std::string>(), nullptr, false),
                          (Json{{"leakOrder", Json::array()}}));
                palisk.closeInput();
                EXPECT_TRUE(WIFEXITED(palisk.wait()));
            }
            expectNothingLost();
            if (point.approved) {
                const Json order = backendOrder(saved["approved"].back().value("order_id", ""));
                EXPECT_EQ(order.value("status", ""), "paid");
                EXPECT_EQ(order.value("sku_id", ""), sku);
                const int verifications = order.value("verify_count", 0);
                EXPECT_GE(verifications, 1);
                EXPECT_LE(verifications, point.mayRepeat ? 2 : 1);
            }
        }
    }
    // Every order the backend credited was paid in the store.
    size_t paid = 0;
    const Json state = sandbox->state();
    for (const Json& o : state["orders"]) paid += o.value("status", "") == "paid";
    EXPECT_EQ(paid, approvals);
}

}  // namespace

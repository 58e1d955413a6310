// The console engine: a stand-in for the game engine that reads requests from standard input and
// prints every message the SDK sends it on standard output, one JSON object per line.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/bridge/CallIdentifier.h"
#include "engine/UnityFrameworkABI.h"
#include "platform/foundation/JsonReader.h"

// The instance carries no data: its address is the handle given to the host, and the functions
// below ignore it and use the Engine state.
struct PaliskEngineInstance {};

namespace {

constexpr double kWaitLimitSeconds = 30.0;
// One :advance moves the clock at most this far, so that a typing slip cannot keep the main thread
// busy with timers for hours.
constexpr double kAdvanceLimitSeconds = 30 * 24 * 3600.0;

// State shared by the reader thread, the host's main thread and whichever threads send messages.
// mutex guards pending, and outMutex keeps output lines whole.
struct Engine {
    const PaliskHostServices* host = nullptr;
    PaliskEngineInstance instance;
    bool hasController = false;
    bool running = false;
    std::mutex mutex;
    std::condition_variable answered;
    std::unordered_map<int64_t, int> pending;  // call identifier -> answers still due
    std::mutex outMutex;
};

Engine& engine() {
    // Allocated once and never deleted, so the detached reader thread can still use it while the
    // process exits.
    static Engine* e = new Engine();
    return *e;
}

void log(const std::string& line) {
    Engine& e = engine();
    if (e.host && e.host->log) {
        e.host->log(e.host->context, line.c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Blocks the reader thread until pending is empty or the time limit passes. Entries left after a
// timeout stay in the map, so a later :wait waits for them again.
void waitForAnswers() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    bool done = e.answered.wait_for(lock, std::chrono::duration<double>(kWaitLimitSeconds),
                                    [&] { return e.pending.empty(); });
    if (!done) log("console engine: gave up waiting for " + std::to_string(e.pending.size()) + " answer(s)");
}

// Runs fn on the host's main thread and waits until it has run there.
void runOnMainAndWait(const std::function<void()>& fn) {
    // Must not be called on the main thread: the queued job could not run while this wait blocks
    // that thread. Job lives on this stack frame, and the wait at the end keeps it, and the fn it
    // points to, alive until the main thread is done with them.
    Engine& e = engine();
    struct Job {
        const std::function<void()>* fn;
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    } job;
    job.fn = &fn;
    e.host->run_on_main(
        e.host->context,
        [](void* arg) {
            auto* j = static_cast<Job*>(arg);
            (*j->fn)();
            // The lock is held through notify_all so that the waiter cannot see done, return and
            // destroy the condition variable while it is still being notified.
            std::lock_guard lock(j->m);
            j->done = true;
            j->cv.notify_all();
        },
        &job);
    std::unique_lock lock(job.m);
    job.cv.wait(lock, [&] { return job.done; });
}

// Hands one request to the SDK on the main thread and waits until it has been handled there.
void pushRequest(const std::string& line) {
    // Capturing line by reference is enough because the call returns only after the lambda has
    // run.
    runOnMainAndWait([&line] {
        Engine& e = engine();
        if (!e.host->call_class_method(e.host->context, "KivoSDK_Unity_IOSPlugin",
                                       "pushMsgWithValue:", line.c_str())) {
            log("console engine: KivoSDK_Unity_IOSPlugin pushMsgWithValue: not found");
        }
    });
}

// Moves the host's manual clock on, on the main thread, so the tasks falling due run there.
void advanceClock(const std::string& arg) {
    Engine& e = engine();
    char* end = nullptr;
    const double seconds = std::strtod(arg.c_str(), &end);
    // Refuses a text without a number, or with anything but blanks after it: "5 " passes and "5s"
    // does not. strtod also reads "nan" and "inf", which the finite check turns away.
    if (end == arg.c_str() || arg.find_first_not_of(" \t", end - arg.c_str()) != std::string::npos ||
        !std::isfinite(seconds) || seconds < 0) {
        log("console engine: :advance needs a number of seconds >= 0, not \"" + arg + "\"");
        return;
    }
    if (seconds > kAdvanceLimitSeconds) {
        log("console engine: :advance moves at most " + std::to_string(int64_t(kAdvanceLimitSeconds)) +
            " seconds (30 days) at a time, not \"" + arg + "\"");
        return;
    }
    // Stays 0 when the host leaves advance_clock null, so that case is reported like a clock that
    // is not manual.
    int result = 0;
    if (e.host->advance_clock) {
        runOnMainAndWait([&] { result = e.host->advance_clock(e.host->context, seconds); });
    }
    if (result == 0) log("console engine: the clock is not manual (palisk --manual-clock); :advance ignored");
    if (result < 0) log("console engine: the host refused to advance the clock");
}

void command(const std::string& line) {
    Engine& e = engine();
    // For ":advance 60" the space is at index 8, so the name is the 7 characters after the colon
    // and arg is "60". Without a space the name is the rest of the line and arg is empty.
    std::string name =
        line.substr(1, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 1);
    std::string arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (name == "sleep") {
        // A text that is not a number reads as 0 and does not sleep. The pause holds up only the
        // reader thread, and with it the input lines that follow.
        double seconds = std::strtod(arg.c_str(), nullptr);
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    } else if (name == "advance") {
        advanceClock(arg);
    } else if (name == "wait") {
        waitForAnswers();
    } else if (name == "app") {
        e.host->app_event(e.host->context, arg.c_str());
    } else if (name == "openurl") {
        e.host->open_url(e.host->context, arg.c_str());
    } else if (name == "quit") {
        e.host->quit(e.host->context, 0);
    } else {
        log("console engine: unknown command " + line);
    }
}

// Runs on its own thread and handles lines strictly in order: each request has been handled on the
// main thread before the next line is read, though its answer may come later.
void readInput() {
    Engine& e = engine();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        if (line[0] == ':') {
            // Leaving the loop this way keeps std::cin good, so the wait after the loop is skipped
            // and answers still due are not awaited.
            if (line.rfind(":quit", 0) == 0) break;
            command(line);
            continue;
        }
        // A C text ends at its first NUL, which would hand the SDK a shorter, perhaps valid, request;
        // a control byte in its place keeps the line as unreadable as it is.
        std::replace(line.begin(), line.end(), '\0', '\x01');
        // Counted before the request is pushed, since the answer may arrive during the push and
        // would otherwise find no entry. Two requests with the same identifier need two answers; a
        // line whose identifier is 0 is not tracked.
        if (int64_t id = kivo::callIdentifierOfText(line); id != 0) {
            std::lock_guard lock(e.mutex);
            ++e.pending[id];
        }
        pushRequest(line);
    }
    if (!std::cin) waitForAnswers();  // end of input behaves as :wait
    e.host->quit(e.host->context, 0);
}

PaliskEngineInstance* instance() {
    return &engine().instance;
}

int hasAppController(PaliskEngineInstance*) {
    return engine().hasController ? 1 : 0;
}

void appControllerCall(PaliskEngineInstance*, const char* selector) {
    log(std::string("console engine: ") + (selector ? selector : "(null)"));
}

void setExecuteHeader(PaliskEngineInstance*, const void*) {}
void setDataBundleId(PaliskEngineInstance*, const char*) {}
void registerListener(PaliskEngineInstance*, const PaliskEngineListener*) {}

// Returns at once and leaves the input to a detached thread. A second call does nothing, so there
// is one reader.
void runEmbedded(PaliskEngineInstance*, int, char**, const char*) {
    Engine& e = engine();
    if (e.running) return;
    e.running = true;
    e.hasController = true;
    // With the signal ignored, writing to a closed output pipe fails as an ordinary write error
    // and does not end the process.
    signal(SIGPIPE, SIG_IGN);
    std::thread(readInput).detach();
}

void showWindow(PaliskEngineInstance*) {}

void pauseEngine(PaliskEngineInstance*, int paused) {
    log(paused ? "console engine: paused" : "console engine: resumed");
}

void sendMessage(PaliskEngineInstance*, const char* object, const char* method, const char* message) {
    Engine& e = engine();
    // Null pointers become empty texts, and the ordered type prints the keys in the order written
    // here.
    nlohmann::ordered_json line = {{"object", object ? object : ""},
                                   {"method", method ? method : ""},
                                   {"message", message ? message : ""}};
    {
        std::lock_guard lock(e.outMutex);
        // Line breaks inside a message are escaped, which keeps one message to one line. Invalid
        // UTF-8 is replaced because dump would otherwise throw.
        std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // Only receipts settle pending requests. A message that cannot be read becomes a null value,
    // fails the object check and leaves the counts alone.
    if (method && std::string(method) == "ReceivePlatformReceipt" && message) {
        kivo::Json answer = kivo::readJson(message).value_or(kivo::Json());
        if (answer.is_object() && answer.contains("callbackId")) {
            const int64_t id = kivo::callIdentifierOf(answer);
            std::lock_guard lock(e.mutex);
            auto it = e.pending.find(id);
            // With two answers due, the first lowers the count to 1 and the entry stays; the
            // second brings it to 0 and removes it. An unknown identifier changes nothing.
            if (it != e.pending.end() && --it->second <= 0) e.pending.erase(it);
            if (e.pending.empty()) e.answered.notify_all();
        }
    }
}

// Filled by position, so the order must match the fields of PaliskEngineFunctions.
const PaliskEngineFunctions kFunctions = {
    PALISK_ENGINE_ABI_VERSION,
    instance,
    hasAppController,
    appControllerCall,
    setExecuteHeader,
    setDataBundleId,
    registerListener,
    runEmbedded,
    showWindow,
    pauseEngine,
    sendMessage,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PaliskEngineFunctions* UnityFrameworkGetFunctions(
    const PaliskHostServices* host) {
    // A null or differently versioned table is refused before it is stored. The accepted one is
    // kept by pointer, not copied.
    if (!host || host->abi_version != PALISK_ENGINE_ABI_VERSION) return nullptr;
    engine().host = host;
    return &kFunctions;
}

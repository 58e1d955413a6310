#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/unity/UnityFramework.h"

namespace kivo::test {

// A fake engine instance that records every message the SDK sends it; installed into the slot.
class EngineRecorder : public SilentUnityFramework {
public:
    struct Message {
        std::string object;
        std::string method;
        std::string message;
        std::thread::id thread;
        Json json() const;  // the message text parsed (null when it is not JSON)
    };

    static std::shared_ptr<EngineRecorder> install();

    std::vector<Message> messages() const;
    std::vector<Message> messagesTo(const std::string& method) const;
    // The SDK error reports ("onKivoPhoneError"), each parsed.
    std::vector<Json> sdkErrors() const;
    void clear();

    void pause(bool paused) override;
    void sendMessageToGOWithName(const std::string& object, const std::string& method,
                                 const std::string& message) override;

    std::vector<bool> pauses() const;

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::vector<bool> pauses_;
};

// Records every SDK event posted on the event bus.
class EventBusRecorder {
public:
    struct Event {
        std::string code;
        std::string text;
    };
    EventBusRecorder();
    ~EventBusRecorder();
    std::vector<Event> events() const;
    std::vector<Event> withCode(int code) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// Fails the test once for every event whose text holds one of secrets; empty secrets are skipped.
void expectNoSecretIn(const std::vector<EventBusRecorder::Event>& events,
                      const std::vector<std::string>& secrets);

// Records every KivoNotification_MsgCommiter.
class CommitRecorder {
public:
    struct Commit {
        std::string mainOrder, subOrder, status, result;
    };
    CommitRecorder();
    ~CommitRecorder();
    std::vector<Commit> commits() const;

private:
    mutable std::mutex mutex_;
    std::vector<Commit> commits_;
};

// Captures the console while alive.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Console::Sink previous_;
};

// A reply object that records its answers.
class RecordingCommiter : public KivoSDK_MsgCommiter_Protocol {
public:
    struct Answer {
        bool success;
        int code;
        OptText text;
    };
    void commitFail(int code, const OptText& failMsg) override;
    void commitCallbackMsg(const OptText& msg) override;
    std::vector<Answer> answers() const;
    // For answers that come from the network: waits until count answers have come, at most
    // timeout of real time; false when they did not.
    bool waitForAnswers(size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable answered_;
    std::vector<Answer> answers_;
};

// A request as the engine sends it, answered to a new recorder.
std::shared_ptr<RecordingCommiter> sendFromEngine(const std::string& mainOrder, const std::string& subOrder,
                                                  const OptText& msg);
// The first answer c holds, which should be its only one (a test failure otherwise); a failure
// with code -1 when it holds none.
RecordingCommiter::Answer onlyAnswer(const RecordingCommiter& c);

// c holds one answer: a success, or a failure with code, with text.
void expectOnlyAnswer(const RecordingCommiter& c, bool success, int code, const OptText& text);

// A handler for any pair of orders; its behaviour is a function of the request.
class ScriptedHandler : public KivoSDK_MsgSubDealer_Protocol {
public:
    using Behaviour =
        std::function<void(const OptText& subOrder, const OptText& msg, const CommiterPtr& commiter)>;

    ScriptedHandler(std::string mainOrder, std::string subOrder, Behaviour behaviour);
    // Registers a handler with the dispatcher and returns it.
    static std::shared_ptr<ScriptedHandler> reg(const std::string& mainOrder, const std::string& subOrder,
                                                Behaviour behaviour);
    // Common behaviours.
    static Behaviour answer(std::string result);
    static Behaviour fail(int code, std::string text);
    // Keeps the reply object to answer later with answerLater().
    static Behaviour hold(std::shared_ptr<CommiterPtr> slot);

    std::string p_getMainOrderStr() override { return mainOrder_; }
    std::string p_getSubOrderStr() override { return subOrder_; }
    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;

    struct Call {
        OptText subOrder;
        OptText msg;
    };
    std::vector<Call> calls() const;

private:
    std::string mainOrder_, subOrder_;
    Behaviour behaviour_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace kivo::test

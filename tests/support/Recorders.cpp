#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/routing/KivoSDK_MsgDispather.h"

namespace kivo::test {

Json EngineRecorder::Message::json() const {
    Json parsed = Json::parse(message, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

std::shared_ptr<EngineRecorder> EngineRecorder::install() {
    auto recorder = std::make_shared<EngineRecorder>();
    UnityFrameworkSlot::set(recorder);
    return recorder;
}

void EngineRecorder::sendMessageToGOWithName(const std::string& object, const std::string& method,
                                             const std::string& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back({object, method, message, std::this_thread::get_id()});
}

void EngineRecorder::pause(bool paused) {
    std::lock_guard lock(mutex_);
    pauses_.push_back(paused);
}

std::vector<bool> EngineRecorder::pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

std::vector<EngineRecorder::Message> EngineRecorder::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<EngineRecorder::Message> EngineRecorder::messagesTo(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<Message> out;
    for (const auto& m : messages_) {
        if (m.method == method) out.push_back(m);
    }
    return out;
}

void EngineRecorder::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

EventBusRecorder::EventBusRecorder() {
    NotificationCenter::defaultCenter().addObserver(
        this, KivoNotification_KivoSDK_Event_Analytic, [this](const Notification& n) {
            std::lock_guard lock(mutex_);
            events_.push_back(
                {n.text("KivoSDK_Event_Node").value_or("?"), n.text("KivoSDK_Event_Extend").value_or("?")});
        });
}

EventBusRecorder::~EventBusRecorder() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<EventBusRecorder::Event> EventBusRecorder::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<EventBusRecorder::Event> EventBusRecorder::withCode(int code) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const auto& e : events_) {
        if (e.code == std::to_string(code)) out.push_back(e);
    }
    return out;
}

void EventBusRecorder::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

CommitRecorder::CommitRecorder() {
    NotificationCenter::defaultCenter().addObserver(
        this, KivoNotification_MsgCommiter, [this](const Notification& n) {
            std::lock_guard lock(mutex_);
            commits_.push_back({n.text("mainOrder").value_or("?"), n.text("subOrder").value_or("?"),
                                n.text("status").value_or("?"), n.text("result").value_or("?")});
        });
}

CommitRecorder::~CommitRecorder() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<CommitRecorder::Commit> CommitRecorder::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

ConsoleCapture::ConsoleCapture() {
    previous_ = Console::setSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

ConsoleCapture::~ConsoleCapture() {
    Console::setSink(previous_);
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool ConsoleCapture::contains(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_) {
        if (l.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void RecordingCommiter::commitFail(int code, const OptText& failMsg) {
    noteAnswered();
    {
        std::lock_guard lock(mutex_);
        answers_.push_back({false, code, failMsg});
    }
    answered_.notify_all();
}

void RecordingCommiter::commitCallbackMsg(const OptText& msg) {
    noteAnswered();
    {
        std::lock_guard lock(mutex_);
        answers_.push_back({true, 0, msg});
    }
    answered_.notify_all();
}

void expectNoSecretIn(const std::vector<EventBusRecorder::Event>& events,
                      const std::vector<std::string>& secrets) {
    for (const auto& event : events) {
        for (const std::string& secret : secrets) {
            if (secret.empty()) continue;
            EXPECT_EQ(event.text.find(secret), std::string::npos) << event.code << " " << event.text;
        }
    }
}

std::vector<Json> EngineRecorder::sdkErrors() const {
    std::vector<Json> errors;
    for (const auto& m : messagesTo("onKivoPhoneError")) errors.push_back(m.json());
    return errors;
}

std::shared_ptr<RecordingCommiter> sendFromEngine(const std::string& mainOrder, const std::string& subOrder,
                                                  const OptText& msg) {
    auto commiter = std::make_shared<RecordingCommiter>();
    KivoSDK::ShareInstance().receiveEngineMsg(mainOrder, subOrder, msg, commiter);
    return commiter;
}

RecordingCommiter::Answer onlyAnswer(const RecordingCommiter& c) {
    const auto answers = c.answers();
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? RecordingCommiter::Answer{false, -1, std::nullopt} : answers[0];
}

void expectOnlyAnswer(const RecordingCommiter& c, bool success, int code, const OptText& text) {
    const auto answers = c.answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].success, success) << answers[0].code << " " << answers[0].text.value_or("");
    if (!success) {
        EXPECT_EQ(answers[0].code, code);
    }
    EXPECT_EQ(answers[0].text, text);
}

std::vector<RecordingCommiter::Answer> RecordingCommiter::answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
}

bool RecordingCommiter::waitForAnswers(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return answered_.wait_for(lock, timeout, [&] { return answers_.size() >= count; });
}

ScriptedHandler::ScriptedHandler(std::string mainOrder, std::string subOrder, Behaviour behaviour)
    : mainOrder_(std::move(mainOrder)), subOrder_(std::move(subOrder)), behaviour_(std::move(behaviour)) {}

std::shared_ptr<ScriptedHandler> ScriptedHandler::reg(const std::string& mainOrder,
                                                      const std::string& subOrder, Behaviour behaviour) {
    auto handler = std::make_shared<ScriptedHandler>(mainOrder, subOrder, std::move(behaviour));
    KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(handler);
    return handler;
}

ScriptedHandler::Behaviour ScriptedHandler::answer(std::string result) {
    return [result](const OptText&, const OptText&, const CommiterPtr& c) { c->commitCallbackMsg(result); };
}

ScriptedHandler::Behaviour ScriptedHandler::fail(int code, std::string text) {
    return [code, text](const OptText&, const OptText&, const CommiterPtr& c) { c->commitFail(code, text); };
}

ScriptedHandler::Behaviour ScriptedHandler::hold(std::shared_ptr<CommiterPtr> slot) {
    return [slot](const OptText&, const OptText&, const CommiterPtr& c) { *slot = c; };
}

void ScriptedHandler::p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                                            const CommiterPtr& commiter) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({subOrder, msg});
    }
    if (behaviour_) behaviour_(subOrder, msg, commiter);
}

std::vector<ScriptedHandler::Call> ScriptedHandler::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace kivo::test

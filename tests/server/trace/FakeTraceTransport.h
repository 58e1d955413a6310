#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/Json.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/trace/TraceTransport.h"

namespace kivo::test {

// Stands in for the trace service while alive: records every request of the trace code and
// answers it on the HTTP completion queue, as the backend client does. The reply code comes from
// answer (1 unless told); a code of nothing is a transport failure.
class FakeTraceTransport {
public:
    struct Call {
        int32_t api;
        Json params;
    };
    // The reply code for a request; nothing fails it in transport.
    using Answer = std::function<std::optional<int>(int32_t api, const Json& params)>;

    static constexpr const char* kFailText = "The request timed out.";
    // An answer of kHold keeps the request waiting until release().
    static constexpr int kHold = -1;
    // An answer of kBadGateway is an HTTP 502 with the gateway's JSON body {"code":502,...}.
    static constexpr int kBadGateway = -2;

    FakeTraceTransport() {
        TraceTransport::setPostForTesting([this](int32_t api, const std::optional<Json>& param,
                                                 KivoSDK_PhpApi_HttpTool::FinishBlock finish,
                                                 KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock abnormal) {
            const Json params = param.value_or(Json::object());
            std::optional<int> code;
            {
                std::lock_guard lock(mutex_);
                calls_.push_back({api, params});
                code = answer_ ? answer_(api, params) : std::optional<int>(1);
            }
            if (code == kHold) {
                std::lock_guard lock(mutex_);
                held_.push_back({api, finish, abnormal});
                return;
            }
            complete(api, code, finish, abnormal);
        });
    }

    // Answers the waiting requests with code (nothing: lost in transport), oldest first.
    void release(std::optional<int> code) {
        std::vector<Held> held;
        {
            std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (const Held& h : held) complete(h.api, code, h.finish, h.abnormal);
    }
    ~FakeTraceTransport() {
        release(std::nullopt);
        settle();
        TraceTransport::setPostForTesting(nullptr);
    }

    void answerWith(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    // Every request answered with code (nothing: lost in transport).
    void answerAll(std::optional<int> code) {
        answerWith([code](int32_t, const Json&) { return code; });
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Call> callsTo(int32_t api) const {
        std::vector<Call> out;
        for (const Call& c : calls()) {
            if (c.api == api) out.push_back(c);
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    // Waits for every answer given so far and what follows it on the completion queue.
    static void settle() { WorkQueue::httpCompletion().waitUntilIdle(); }

private:
    struct Held {
        int32_t api;
        KivoSDK_PhpApi_HttpTool::FinishBlock finish;
        KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock abnormal;
    };

    static void complete(int32_t api, std::optional<int> code, KivoSDK_PhpApi_HttpTool::FinishBlock finish,
                         KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock abnormal) {
        WorkQueue::httpCompletion().async([api, code, finish, abnormal] {
            if (!code) {
                if (abnormal) abnormal(kFailText);
                return;
            }
            const Json body = *code == kBadGateway ? Json{{"code", 502}, {"msg", "Bad Gateway"}}
                                                   : Json{{"code", *code},
                                                          {"msg", *code == 1 ? "success" : "refused"},
                                                          {"result", Json::object()}};
            auto reponse =
                KivoSDK_PhpApi_Reponse::initWithPhpReponse(body, KivoSDK_PhpApi_Api::getHttpApi(api));
            reponse->o_statusCode = *code == kBadGateway ? 502 : 200;
            if (finish) finish(reponse);
        });
    }

    std::vector<Held> held_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    Answer answer_;
};

}  // namespace kivo::test

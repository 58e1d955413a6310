#pragma once

#include <atomic>
#include <memory>

#include "core/tools/Object.h"
#include "core/tools/Values.h"

// What every reply object answers. A reply object is held by shared pointer while anybody may
// still answer through it.
class KivoSDK_MsgCommiter_Protocol : public virtual kivo::Object {
public:
    virtual void commitFail(int code, const kivo::OptText& failMsg) = 0;
    virtual void commitCallbackMsg(const kivo::OptText& msg) = 0;

    // Whether anything has been answered through this object; the dispatcher's exception guard
    // answers only a request that has no answer yet. Any thread.
    bool hasAnswered() const { return answerGiven_.load(std::memory_order_acquire); }

protected:
    // Every implementation calls this from both answers (KivoSDK_MsgCommiter_Base does).
    void noteAnswered() { answerGiven_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> answerGiven_{false};
};

namespace kivo {
using CommiterPtr = std::shared_ptr<KivoSDK_MsgCommiter_Protocol>;
}

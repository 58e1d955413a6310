#pragma once

#include <memory>

#include "core/tools/Object.h"
#include "core/tools/Values.h"

// What every reply object answers. A reply object is held by shared pointer while anybody may
// still answer through it.
class KivoSDK_MsgCommiter_Protocol : public virtual kivo::Object {
public:
    virtual void commitFail(int code, const kivo::OptText& failMsg) = 0;
    virtual void commitCallbackMsg(const kivo::OptText& msg) = 0;
};

namespace kivo {
using CommiterPtr = std::shared_ptr<KivoSDK_MsgCommiter_Protocol>;
}

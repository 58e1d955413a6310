#pragma once

#include <optional>
#include <string>

#include "business/KivoSDK_Bridge.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"
#include "platform/foundation/Json.h"

namespace kivo {

// The shell every kivo business handler shares: reads the message, checks "mainOrder" where the
// flow needs one, starts the flow and passes its outcome to the requester unchanged.
class BusinessDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) final;

protected:
    explicit BusinessDealer(bool requiresMainOrder) : requiresMainOrder_(requiresMainOrder) {}

    // args is the message's dictionary (empty for an empty message).
    virtual void dealFlow(const Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) = 0;

    static std::optional<Json> value(const Json& args, const std::string& key);
    // A provider name: a text as it is, nothing when absent, any other value described.
    static OptText textValue(const Json& args, const std::string& key);

private:
    const bool requiresMainOrder_;
};

inline constexpr const char* kBusinessNoMainOrderText = "参数格式有误,mainOrder为空请检查";

}  // namespace kivo

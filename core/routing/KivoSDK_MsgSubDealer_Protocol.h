#pragma once

#include <memory>
#include <string>

#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"

// A message handler: serves one pair of orders and answers through the reply object, at once or
// later, from any thread.
class KivoSDK_MsgSubDealer_Protocol : public virtual kivo::Object {
public:
    virtual std::string p_getMainOrderStr() = 0;
    virtual std::string p_getSubOrderStr() = 0;
    virtual void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                                       const kivo::CommiterPtr& commiter) = 0;
};

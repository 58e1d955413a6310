#pragma once

#include "core/tools/Object.h"
#include "core/tools/Values.h"

// The engine side of the facade: where SDK errors and unsolicited messages go.
class KivoSDK_CommonLib_HandleProtocol : public virtual kivo::Object {
public:
    virtual void onSDKError(int code, const kivo::OptText& failMsg) = 0;
    virtual void sendMsgToEngine(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                                 const kivo::OptText& msg) = 0;
};

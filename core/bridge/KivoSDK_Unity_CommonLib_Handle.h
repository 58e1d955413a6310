#pragma once

#include "core/KivoSDK_CommonLib_HandleProtocol.h"

// The engine-side handler given to the facade at launch.
class KivoSDK_Unity_CommonLib_Handle : public KivoSDK_CommonLib_HandleProtocol {
public:
    void onSDKError(int code, const kivo::OptText& failMsg) override;
    void sendMsgToEngine(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                         const kivo::OptText& msg) override;
};

#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity.h"
#include "core/tools/TraceScrub.h"

namespace {

// SDK events of what goes to the engine.
constexpr int kEngineMsgEvent = 10101;
constexpr int kEngineErrorEvent = 10104;

}  // namespace

void KivoSDK_Unity_CommonLib_Handle::onSDKError(int code, const kivo::OptText& failMsg) {
    KivoSDK_Unity::callSDKErrorWithErrInfo(failMsg, code);
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
        kEngineErrorEvent,
        "【SDK_To_Engine_Error】\n Core:" + kivo::decimal(code) + ",ErrorMsg:" + kivo::orNull(failMsg));
}

void KivoSDK_Unity_CommonLib_Handle::sendMsgToEngine(const kivo::OptText& mainOrder,
                                                     const kivo::OptText& subOrder,
                                                     const kivo::OptText& msg) {
    KivoSDK_Unity::sendMsgToUnity(mainOrder, subOrder, msg);
    // The engine gets the whole message; the trace loses the queries of addresses in it.
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
        kEngineMsgEvent, "【SDK_To_Engine_Msg】【" + kivo::orNull(mainOrder) + "-" + kivo::orNull(subOrder) +
                             "】\n 【param】" + kivo::withoutUrlQueries(kivo::orNull(msg)));
}

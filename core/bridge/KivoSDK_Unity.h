/*
 * Declares the entry for engine requests, the senders of answers, errors and messages, and the
 * engine names they write to.
 */
#pragma once

#include <cstdint>

#include "core/tools/Values.h"

// Parses engine requests and writes everything the engine receives.
class KivoSDK_Unity {
public:
    // Has to keep the signature of TextClassMethod, since it is registered and called through such
    // a pointer.
    static void unityCallFunc(const kivo::OptText& request);

    static void sendMesToUnityWithUnObj(const std::string& object, const std::string& method,
                                        const kivo::OptText& value);
    static void unityCallBackDealer(int64_t callbackId, const kivo::OptText& backMsg);
    static void unityCallbackFail(int64_t callbackId, const kivo::OptText& backMsg, int errCode);
    static void callSDKErrorWithErrInfo(const kivo::OptText& errInfo, int errCode);
    static void sendMsgToUnity(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                               const kivo::OptText& msg);
    // Only queues the change, so the engine may not be paused yet when this returns.
    static void setUnityPasue(bool paused);
};

// The engine object and methods the SDK writes to.
inline constexpr const char* kEngineObject = "KivoSDK";
// Receives successes and failures alike.
inline constexpr const char* kEngineReceiptMethod = "ReceivePlatformReceipt";
inline constexpr const char* kEngineMsgMethod = "onRecKivoPhoneMsg";
// Receives errors without a call identifier.
inline constexpr const char* kEngineErrorMethod = "onKivoPhoneError";

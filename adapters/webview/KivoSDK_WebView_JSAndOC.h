#pragma once

#include <cstdint>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

inline constexpr const char* KivoSDK_WebCallNative_Name = "Kivo_WebCallNative";
inline constexpr const char* KivoSDK_NativeCallWeb_Fun = "Kivo_NativeCallWeb";
inline constexpr const char* KivoSDK_Auto_NativeCallWeb_Fun = "Kivo_Auto_NativeCallWeb";
inline constexpr const char* KivoSDK_Auto_NativeCallWebError_Fun = "Kivo_Auto_NativeCallWebError";

// The payloads a web page receives. "content" is the message's JSON when the text is an object
// or array with at least one element, otherwise the text itself.
class KivoSDK_WebView_JSAndOC {
public:
    // {"mainOrder", "subOrder", "content"}: an unsolicited engine message.
    static kivo::Json getNavtiveCallWebDataWithMainOrder(const kivo::OptText& mainOrder,
                                                         const kivo::OptText& subOrder,
                                                         const kivo::OptText& backMsg);
    // The JSON text of {"mainOrder", "subOrder", "content", "callbackId", "code"}: an answer.
    static std::string getNavtiveCallWebDataWithMainOrder(const kivo::OptText& mainOrder,
                                                          const kivo::OptText& subOrder,
                                                          const kivo::OptText& backMsg, int64_t callbackId,
                                                          int code);
    // {"code", "content"}: an SDK error.
    static kivo::Json getNavtiveCallWebDataWithBackMsg(const kivo::OptText& backMsg, int code);

    static kivo::Json content(const kivo::OptText& msg);
};

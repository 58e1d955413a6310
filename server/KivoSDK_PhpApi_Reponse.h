#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// One parsed reply of the backend. Building it records its time stamp as the last reply time
// stamp and posts its code notifications, on the building thread.
class KivoSDK_PhpApi_Reponse {
public:
    // initWithPhpReponse:andUrlStr:
    KivoSDK_PhpApi_Reponse(const kivo::Json& phpReponse, const std::string& urlStr);
    static std::shared_ptr<KivoSDK_PhpApi_Reponse> initWithPhpReponse(const kivo::Json& phpReponse,
                                                                      const std::string& urlStr);

    // {"code": "%d", "msg": the reply's msg or "", "sdk_msg": prefix or ""}, one-line JSON.
    std::string getServiceStatusMsg(const kivo::OptText& prefix) const;

    // The time stamp of the most recently parsed reply of any request; nothing when that reply had
    // none. Any thread.
    static std::optional<kivo::Json> getKivoSDK_SeverTime();
    // Forgets the last reply's time stamp, as in a new process.
    static void resetForTesting();

    // The whole parsed value.
    kivo::Json o_reponse_data;
    std::string o_urlStr;
    // "code" as a number or a numeric text; 0 when absent.
    int32_t o_code = 0;
    std::optional<kivo::Json> o_msg;
    // The first of "_", "timestamp", "time" that the reply holds.
    std::optional<kivo::Json> o_timeStamp;
    std::optional<kivo::Json> o_result_dic;
    // "result" as one-line JSON; "" when it is not a dictionary.
    std::string o_resultStr;
    // The HTTP status the reply came with; 0 when not known.
    long o_statusCode = 0;

private:
    void parsePhpReponse(const kivo::Json& phpReponse, const std::string& urlStr);
};

using KivoSDK_PhpApi_ReponsePtr = std::shared_ptr<KivoSDK_PhpApi_Reponse>;

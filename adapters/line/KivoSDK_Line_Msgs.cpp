/*
 * Answers line/userInfo by running a LINE login and turning the user information it returns into
 * JSON for the commiter; failures go to the same commiter.
 */
#include "adapters/line/KivoSDK_Line_Msgs.h"

#include "adapters/line/KivoSDK_Line_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::CommiterPtr;
using kivo::OptText;

KIVO_REGISTER_CLASS(KivoSDK_Line_Msg_line_userInfo)

void KivoSDK_Line_Msg_line_userInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                           const CommiterPtr& commiter) {
    KivoSDK_Line_Processor::getLineUserInfo(
        [commiter](const std::map<std::string, std::string>& userInfo) {
            kivo::Json answer = kivo::Json::object();
            for (const auto& key : {"access_token", "user_id"}) {
                auto it = userInfo.find(key);
                // Both keys are present in the answer even if one was not supplied: {"user_id":
                // "u1"} becomes {"access_token": "", "user_id": "u1"}.
                answer[key] = it == userInfo.end() ? std::string() : it->second;
            }
            commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(answer));
        },
        kivo::failureBlock(commiter));
}

#include "adapters/webview/KivoSDK_WebView_JSAndOC.h"

#include "core/tools/KivoSDK_Tool.h"

using kivo::Json;
using kivo::OptText;

Json KivoSDK_WebView_JSAndOC::content(const OptText& msg) {
    if (!KivoSDK_Tool::isEmpty(msg)) {
        auto parsed = KivoSDK_Tool::getJsonWithStr(msg);
        if (parsed && (parsed->is_object() || parsed->is_array()) && !parsed->empty()) return *parsed;
    }
    return KivoSDK_Tool::isEntiyWithKey(msg);
}

Json KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithMainOrder(const OptText& mainOrder,
                                                                 const OptText& subOrder,
                                                                 const OptText& backMsg) {
    Json data = Json::object();
    data["mainOrder"] = KivoSDK_Tool::isEntiyWithKey(mainOrder);
    data["subOrder"] = KivoSDK_Tool::isEntiyWithKey(subOrder);
    data["content"] = content(backMsg);
    return data;
}

std::string KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithMainOrder(const OptText& mainOrder,
                                                                        const OptText& subOrder,
                                                                        const OptText& backMsg,
                                                                        int64_t callbackId, int code) {
    Json data = getNavtiveCallWebDataWithMainOrder(mainOrder, subOrder, backMsg);
    data["callbackId"] = kivo::decimal(callbackId);
    data["code"] = kivo::decimal(code);
    return KivoSDK_Tool::getJsonStrWithDic(data);
}

Json KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithBackMsg(const OptText& backMsg, int code) {
    Json data = Json::object();
    data["code"] = kivo::decimal(code);
    data["content"] = content(backMsg);
    return data;
}

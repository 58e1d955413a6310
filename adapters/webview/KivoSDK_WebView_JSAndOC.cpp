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

std::string KivoSDK_WebView_JSAndOC::scriptCalling(const std::string& function, const std::string& text) {
    std::string literal;
    literal.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                literal += "\\\\";
                break;
            case '\'':
                literal += "\\'";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            default:
                // U+2028 and U+2029 end a line inside a script string as well.
                if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                    (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                    literal += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    literal += c;
                }
        }
    }
    return function + "('" + literal + "')";
}

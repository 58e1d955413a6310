#include "server/KivoSDK_PhpApi_HttpTool.h"

#include <atomic>

#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/TraceScrub.h"
#include "platform/foundation/JsonReader.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"
#include "server/KivoSDK_PhpApi_HttpTool_Param.h"

using kivo::Json;

namespace {

std::atomic<double> g_timeoutInterval{KivoSDK_PhpApi_HttpTool::defaultTimeoutInterval};

// A JSON object or array, as the backend's replies are; nothing otherwise, with the reason.
std::optional<Json> parseReply(const std::string& data, std::string& reason) {
    std::string why;
    std::optional<Json> parsed = kivo::readJson(data, &why);
    if (!parsed) {
        reason = "{description = \"" + why + "\"}";
        return std::nullopt;
    }
    if (!parsed->is_object() && !parsed->is_array()) {
        reason = "{description = \"JSON text did not start with array or object\"}";
        return std::nullopt;
    }
    return parsed;
}

std::string describeError(const kivo::HttpError& error) {
    return "{code = " + kivo::decimal(error.code) + "; description = \"" + error.description +
           "\"; failingURL = \"" + error.failingUrl + "\"}";
}

void send(kivo::HttpRequest request, KivoSDK_PhpApi_HttpTool::FinishBlock finishBlock,
          KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock finishAbnormalBlock) {
    request.timeoutSeconds = KivoSDK_PhpApi_HttpTool::timeoutInterval();
    kivo::HttpClient::shared().send(
        std::move(request), [finish = std::move(finishBlock), abnormal = std::move(finishAbnormalBlock)](
                                std::string data, std::optional<kivo::HttpURLResponse> response,
                                std::optional<kivo::HttpError> error) {
            KivoSDK_PhpApi_HttpTool::dealResponseInfo(data, response, error, finish, abnormal);
        });
}

}  // namespace

void KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(ESeviceType type, int32_t apiType,
                                                    const std::optional<Json>& param, FinishBlock finishBlock,
                                                    FinishAbnormalBlock finishAbnormalBlock) {
    // Every game report and step report leaves through here, first sent or sent again: scrubbed
    // once, before the signature covers it.
    if (type == ESeviceType::traceUrl && param) {
        postScrubbedTrace(apiType, kivo::scrubValueForTrace(*param), Json::object(), std::move(finishBlock),
                          std::move(finishAbnormalBlock));
        return;
    }
    std::string url = KivoSDK_PhpApi_Api::getHttpUrlWithServiceType(type, apiType);
    Json signedParam = KivoSDK_PhpApi_HttpTool_Param::resetHttpPostParam(param, type);
    postReqWithUrlStr(url, signedParam, std::move(finishBlock), std::move(finishAbnormalBlock));
}

void KivoSDK_PhpApi_HttpTool::postScrubbedTrace(int32_t apiType, const Json& param, const Json& more,
                                                FinishBlock finishBlock,
                                                FinishAbnormalBlock finishAbnormalBlock) {
    std::string url = KivoSDK_PhpApi_Api::getHttpUrlWithServiceType(ESeviceType::traceUrl, apiType);
    // Written straight from the parameters: the signed dictionary itself is never needed.
    std::string body = KivoSDK_PhpApi_HttpTool_Param::traceForm(param, more);
    postForm(url, std::move(body), std::move(finishBlock), std::move(finishAbnormalBlock));
}

void KivoSDK_PhpApi_HttpTool::postReqWithUrlStr(const std::string& urlStr, const Json& param,
                                                FinishBlock finishBlock,
                                                FinishAbnormalBlock finishAbnormalBlock) {
    postForm(urlStr, dicChangeToForm(param), std::move(finishBlock), std::move(finishAbnormalBlock));
}

void KivoSDK_PhpApi_HttpTool::postForm(const std::string& urlStr, std::string body, FinishBlock finishBlock,
                                       FinishAbnormalBlock finishAbnormalBlock) {
    kivo::HttpRequest request;
    request.method = "POST";
    request.url = urlStr;
    request.body = std::move(body);
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    send(std::move(request), std::move(finishBlock), std::move(finishAbnormalBlock));
}

void KivoSDK_PhpApi_HttpTool::getReqWithUrlStr(const std::string& urlStr, FinishBlock finishBlock,
                                               FinishAbnormalBlock finishAbnormalBlock) {
    kivo::HttpRequest request;
    request.method = "GET";
    request.url = urlStr;
    send(std::move(request), std::move(finishBlock), std::move(finishAbnormalBlock));
}

void KivoSDK_PhpApi_HttpTool::appendFormField(std::string& body, std::string_view key,
                                              std::string_view text) {
    body += key;
    body += '=';
    appendFormValue(body, text, encodesEveryValue(key));
}

bool KivoSDK_PhpApi_HttpTool::encodesEveryValue(std::string_view key) {
    return key.find("token") != std::string_view::npos;
}

void KivoSDK_PhpApi_HttpTool::appendFormValue(std::string& body, std::string_view text, bool encodeAlways) {
    if (encodeAlways || text.find('+') != std::string_view::npos) {
        body += KivoSDK_Tool::urlEncodedString(std::string(text));
    } else {
        body += text;
    }
}

std::string KivoSDK_PhpApi_HttpTool::dicChangeToForm(const Json& dic) {
    std::string body;
    if (!dic.is_object()) return body;
    for (auto it = dic.begin(); it != dic.end(); ++it) {
        const Json& value = it.value();
        if (value.is_string()) {
            appendFormField(body, it.key(), value.get_ref<const std::string&>());
        } else if (value.is_object()) {
            auto pretty = kivo::writeJson(value, kivo::JsonStyle::pretty);
            if (!pretty) continue;
            body += it.key();
            body += '=';
            body += *pretty;
        } else {
            continue;
        }
        body += '&';
    }
    if (!body.empty()) body.pop_back();
    return body;
}

void KivoSDK_PhpApi_HttpTool::dealResponseInfo(const std::string& data,
                                               const std::optional<kivo::HttpURLResponse>& response,
                                               const std::optional<kivo::HttpError>& error,
                                               const FinishBlock& finishBlock,
                                               const FinishAbnormalBlock& finishAbnormalBlock) {
    std::string urlStr = response ? response->url : "";
    if (error) {
        std::string failMsg = "【Http】【请求失败】urlStr:" + (response ? urlStr : std::string("(null)")) +
                              ",reason:" + describeError(*error);
        if (finishAbnormalBlock) finishAbnormalBlock(failMsg);
        if (urlStr.empty()) urlStr = error->failingUrl;
        KivoSDK_PhpApi_HttpTool_Listener::sendRequestAbnormalErrorNotification(urlStr);
        return;
    }
    std::string reason;
    auto parsed = parseReply(data, reason);
    if (!parsed) {
        std::string failMsg = "【Http】【服务端回执-报文格式有误】urlStr:" + urlStr + ",reason:" + reason;
        if (finishAbnormalBlock) finishAbnormalBlock(failMsg);
        KivoSDK_PhpApi_HttpTool_Listener::sendResponseParseDataErrorNotification(urlStr);
        return;
    }
    auto reponse = KivoSDK_PhpApi_Reponse::initWithPhpReponse(*parsed, urlStr);
    if (response) reponse->o_statusCode = response->statusCode;
    if (finishBlock) finishBlock(reponse);
}

double KivoSDK_PhpApi_HttpTool::timeoutInterval() {
    return g_timeoutInterval.load();
}

void KivoSDK_PhpApi_HttpTool::setTimeoutIntervalForTesting(double seconds) {
    g_timeoutInterval.store(seconds > 0 ? seconds : defaultTimeoutInterval);
}

#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"

#include "core/KivoNotifications.h"
#include "core/listeners/ListenerSubscription.h"
#include "server/KivoSDK_PhpApi_HttpTool_Protocol.h"

using Http = KivoSDK_PhpApi_HttpTool_Protocol;
using kivo::subscribeIfImplemented;

namespace {

void postWithUrl(const std::string& name, const std::string& reqUrl) {
    kivo::NotificationCenter::defaultCenter().post(name, {}, kivo::UserInfo{{"reqUrl", reqUrl}});
}

}  // namespace

void KivoSDK_PhpApi_HttpTool_Listener::registerKivoHttpToolListener(kivo::Object* object) {
    if (!object) return;
    subscribeIfImplemented<Http::ParseResponseDataError,
                           &Http::ParseResponseDataError::parseResponseDataError>(
        object, KivoNotification_Response_ParseData_Error);
    subscribeIfImplemented<Http::ResponseStatusCodeError,
                           &Http::ResponseStatusCodeError::responseStatusCodeError>(
        object, KivoNotification_Response_StatusCode_Error);
    subscribeIfImplemented<Http::ResponseSignTimeOutError,
                           &Http::ResponseSignTimeOutError::responseSignTimeOutError>(
        object, KivoNotification_Response_SignTimeOut_Error);
    subscribeIfImplemented<Http::RequestAbnormalError, &Http::RequestAbnormalError::requestAbnormalError>(
        object, KivoNotification_Request_Abnormal_Error);
    subscribeIfImplemented<Http::NetworkChange, &Http::NetworkChange::networkChange>(
        object, KivoNotification_NetworkChange);
}

void KivoSDK_PhpApi_HttpTool_Listener::sendResponseParseDataErrorNotification(const std::string& reqUrl) {
    postWithUrl(KivoNotification_Response_ParseData_Error, reqUrl);
}

void KivoSDK_PhpApi_HttpTool_Listener::sendResponseStatusCodeErrorNotification(const std::string& reqUrl) {
    postWithUrl(KivoNotification_Response_StatusCode_Error, reqUrl);
}

void KivoSDK_PhpApi_HttpTool_Listener::sendResponseSignTimeOutErrorNotification(
    const std::string& reqUrl, const std::optional<kivo::Json>& timeStamp) {
    std::string text = timeStamp && !timeStamp->is_null() ? kivo::describe(*timeStamp) : "";
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_Response_SignTimeOut_Error, {},
                                                   kivo::UserInfo{{"reqUrl", reqUrl}, {"timeStamp", text}});
}

void KivoSDK_PhpApi_HttpTool_Listener::sendRequestAbnormalErrorNotification(const std::string& reqUrl) {
    postWithUrl(KivoNotification_Request_Abnormal_Error, reqUrl);
}

void KivoSDK_PhpApi_HttpTool_Listener::sendnetworkChangeNotification(int64_t networkStatus) {
    kivo::NotificationCenter::defaultCenter().post(
        KivoNotification_NetworkChange, {}, kivo::UserInfo{{"networkStatus", kivo::decimal(networkStatus)}});
}

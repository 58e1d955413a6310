#include "server/KivoSDK_AccountLogin_Tool.h"

#include "server/KivoSDK_PhpApi_Api.h"

kivo::BackendRequest KivoSDK_AccountLogin_Tool::requestFor(int32_t accountLoginType) {
    // The texts name the API path, not the provider.
    const std::string path = KivoSDK_PhpApi_Api::getHttpApi(accountLoginType);
    kivo::BackendRequest request;
    request.service = ESeviceType::loginUrl;
    request.api = accountLoginType;
    request.refusedCode = kRefusedCode;
    request.statusPrefix = "【账号登录-失败】账号类型：" + path;
    request.transportPrefix = "【账号登录-失败】请求服务端异常。reason:";
    request.successEvent = kSuccessEvent;
    request.successEventText = [path](const KivoSDK_PhpApi_Reponse&) {
        return kivo::OptText("【账号登录-成功】账号类型：" + path);
    };
    request.refusedEvent = kRefusedEvent;
    request.transportEvent = kivo::BackendRequest::kTransportFailCode;
    return request;
}

void KivoSDK_AccountLogin_Tool::requestAccountTokenWithAccountLoginType(int32_t accountLoginType,
                                                                        const kivo::Json& params,
                                                                        const kivo::CommiterPtr& commiter) {
    requestFor(accountLoginType).send(params, commiter);
}

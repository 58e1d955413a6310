#include "adapters/webview/KivoSDK_WebView_Cp.h"

#include "adapters/webview/KivoSDK_WebView_Msgs.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"

KIVO_REGISTER_CLASS(KivoSDK_WebView_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_WebView_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 4, 0, KivoSDK_WebView_Tag);
}

bool KivoSDK_WebView_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_WebView_Tag);
}

bool KivoSDK_WebView_Cp::b_InitData() {
    registerDealers<KivoSDK_WebView_Msg_webView_show, KivoSDK_WebView_Msg_webView_browserShow,
                    KivoSDK_WebView_Msg_webView_closeBrowser>();
    return KivoSDK_ComponentBase::b_InitData();
}

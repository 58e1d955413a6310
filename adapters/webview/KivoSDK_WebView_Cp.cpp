#include "adapters/webview/KivoSDK_WebView_Cp.h"

#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/foundation/Console.h"

KIVO_REGISTER_CLASS(KivoSDK_WebView_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_WebView_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 4, 0, KivoSDK_WebView_Tag);
}

bool KivoSDK_WebView_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_WebView_Tag);
}

const std::vector<std::string>& KivoSDK_WebView_Cp::dealerClassNames() {
    static const std::vector<std::string> names = {
        "KivoSDK_WebView_Msg_webView_show",
        "KivoSDK_WebView_Msg_webView_browserShow",
        "KivoSDK_WebView_Msg_webView_closeBrowser",
    };
    return names;
}

bool KivoSDK_WebView_Cp::b_InitData() {
    for (const std::string& name : dealerClassNames()) {
        auto dealer = kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(name);
        if (!dealer) {
            kivo::Console::log("KivoSDK_WebView_Cp: no handler class " + name);
            continue;
        }
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
    }
    return KivoSDK_ComponentBase::b_InitData();
}

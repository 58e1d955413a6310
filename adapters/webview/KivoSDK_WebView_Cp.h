#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/components/KivoSDK_ComponentTags.h"

// In-game web pages with a script bridge, and browser views: the "webView" messages.
class KivoSDK_WebView_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_WebView_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
};

/*
 * Declares the component that brings the Apple sign-in message into the SDK.
 */
#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"

// The string is deliberately never destroyed, so it stays usable while other statics are torn
// down.
inline const std::string& KivoSDK_AppleLogin_Tag = *new std::string("KivoSDK_AppleLogin");

// Sign in with Apple: apple/userInfo.
class KivoSDK_AppleLogin_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_AppleLogin_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
};

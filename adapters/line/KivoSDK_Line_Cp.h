#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"
#include "platform/foundation/NotificationCenter.h"

inline const std::string& KivoSDK_Line_Tag = *new std::string("KivoSDK_Line");

// LINE login: line/userInfo; the login manager is set up with the partner services.
class KivoSDK_Line_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_Line_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    // Observes opened URLs and registers the handler by class name; true when it registered.
    bool b_InitData() override;
    // True when the "KivoSDK_Line" entry is a dictionary of texts to texts.
    bool b_initSDK() override;

    static void processOpenURLWithNotification(const kivo::Notification& notification);
};

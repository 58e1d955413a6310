#include "core/components/KivoSDK_Unity_Cp.h"

#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"

KIVO_REGISTER_CLASS(KivoSDK_Unity_Cp)

namespace {
const char* const kTag = "KivoSDK_Unity";
}

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Unity_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 7, 0, kTag);
}

bool KivoSDK_Unity_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.22.0"}, {KivoSDK_Resource_Tag, "0.6.20.0"}}, std::string(kTag));
}

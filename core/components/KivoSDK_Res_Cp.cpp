#include "core/components/KivoSDK_Res_Cp.h"

KIVO_REGISTER_CLASS(KivoSDK_Res_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_Res_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 6, 20, 1, KivoSDK_Resource_Tag);
}

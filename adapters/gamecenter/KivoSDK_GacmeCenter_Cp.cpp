#include "adapters/gamecenter/KivoSDK_GacmeCenter_Cp.h"

#include "adapters/gamecenter/KivoSDK_Gamecenter_Msg_gamecenter_playerInfo.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/routing/KivoSDK_MsgDispather.h"

KIVO_REGISTER_CLASS(KivoSDK_GacmeCenter_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_GacmeCenter_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 2, 6, 1, KivoSDK_GameCenter_Tag);
}

bool KivoSDK_GacmeCenter_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_GameCenter_Tag);
}

bool KivoSDK_GacmeCenter_Cp::b_InitData() {
    KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(
        std::make_shared<KivoSDK_Gamecenter_Msg_gamecenter_playerInfo>());
    return KivoSDK_ComponentBase::b_InitData();
}

#include "core/components/KivoSDK_Component_ProcessorBase.h"

#include "core/KivoSDK_Mgr_UserInfo.h"

using kivo::Json;

void KivoSDK_Component_ProcessorBase::initThirdSDK(const SucBlock& sucBlock, const FailBlock&) {
    if (sucBlock) sucBlock(std::string("你调用的是基类初始化方法-initThirdSDK"));
}

void KivoSDK_Component_ProcessorBase::eventReport_purchaseEvent(const std::optional<Json>&,
                                                                const SucBlock& sucBlock, const FailBlock&) {
    if (sucBlock) sucBlock(std::string("你调用的是基类初始化方法-eventReport_purchaseEvent"));
}

void KivoSDK_Component_ProcessorBase::eventReport_customEvent(const kivo::OptText&,
                                                              const std::optional<Json>&,
                                                              const SucBlock& sucBlock, const FailBlock&) {
    if (sucBlock) sucBlock(std::string("你调用的是基类初始化方法-eventReport_customEvent"));
}

Json KivoSDK_Component_ProcessorBase::reSetEventValue(const std::optional<Json>& event) {
    if (!event || !event->is_object()) return Json{{"error", "源数据有问题"}};
    Json stamped = *event;
    stamped["uid"] = KivoSDK_Mgr_UserInfo::getKivoUserId().value_or("");
    stamped["nation"] = KivoSDK_Mgr_UserInfo::getNetEnvirNation().value_or("");
    stamped["ar_time_date"] = KivoSDK_Mgr_UserInfo::getKivoUserCreateTime().value_or("");
    return stamped;
}

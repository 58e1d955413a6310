#include "adapters/firebase/KivoSDK_Firebase_Processor.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/firebase/Firebase.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

std::atomic<bool>& configured() {
    static std::atomic<bool> flag{false};
    return flag;
}

// Two starts on two threads configure the client once.
std::mutex& startMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}

}  // namespace

bool KivoSDK_Firebase_Processor::isConfigured() {
    return configured().load();
}

void KivoSDK_Firebase_Processor::resetForTesting() {
    std::lock_guard lock(startMutex());
    configured().store(false);
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { KivoSDK_Firebase_Processor::resetForTesting(); });

void KivoSDK_Firebase_Processor::initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock) {
    enum class Outcome { Already, Missing, Configured } outcome;
    {
        std::lock_guard lock(startMutex());
        if (configured().load()) {
            outcome = Outcome::Already;
        } else if (!KivoSDK_Tool::getPlistDicWithPlistName("GoogleService-Info")) {
            outcome = Outcome::Missing;
        } else {
            auto& client = kivo::FirebaseClient::shared();
            try {
                client.setCrashlyticsCollectionEnabled(true);
                client.configure();
                configured().store(true);
                client.setUserID(KivoSDK_Tool_SysInfo::getUUID());
                outcome = Outcome::Configured;
            } catch (const std::exception&) {
                // The list went away or cannot be read after all.
                outcome = Outcome::Missing;
            }
        }
    }
    switch (outcome) {
        case Outcome::Already:
            if (sucBlock) sucBlock(std::string("已初始化完成"));
            return;
        case Outcome::Missing:
            if (failBlock)
                failBlock(kCodeNoServiceInfo,
                          std::string("GoogleService-Info配置信息丢失，请检查是否有集成到项目中"));
            return;
        case Outcome::Configured:
            if (sucBlock) sucBlock(std::string("初始化成功"));
            return;
    }
}

void KivoSDK_Firebase_Processor::eventReport_purchaseEvent(const std::optional<Json>& event,
                                                           const SucBlock& sucBlock,
                                                           const FailBlock& failBlock) {
    try {
        kivo::FirebaseClient::shared().logEventWithName("purchase", reSetEventValue(event));
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kCodePurchaseFailed, std::string("Firebase 购买事件上报失败,reason：") + e.what());
        return;
    }
    if (sucBlock) sucBlock(std::string("购买事件上报成功"));
}

void KivoSDK_Firebase_Processor::eventReport_customEvent(const OptText& eventName,
                                                         const std::optional<Json>& info,
                                                         const SucBlock& sucBlock,
                                                         const FailBlock& failBlock) {
    const std::string name = eventName.value_or("");
    try {
        kivo::FirebaseClient::shared().logEventWithName(name, reSetEventValue(info));
    } catch (const std::exception& e) {
        if (failBlock)
            failBlock(kCodeCustomFailed, "Firebase 自定义事件" + name + "上报失败,reason：" + e.what());
        return;
    }
    if (sucBlock) sucBlock("Firebase 自定义事件" + name + "上报成功");
}

/*
 * Connects the engine to the SDK in both directions. Engine messages enter through
 * receiveEngineMsg and go to the dispatcher with the commiter that takes their answer. Errors and
 * messages for the engine go to the handler supplied at initData, then to an optional mirror
 * block. initData has to succeed in storing a handler first: before that, incoming messages are
 * refused and outgoing ones are dropped.
 */
#include "core/KivoSDK.h"

#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "core/listeners/KivoSDK_AppController.h"
#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::OptText;

KivoSDK& KivoSDK::ShareInstance() {
    static KivoSDK* sdk = kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK());
    return *sdk;
}

bool KivoSDK::initData(std::shared_ptr<KivoSDK_CommonLib_HandleProtocol> handler) {
    std::lock_guard initLock(initMutex_);
    // A repeated call changes nothing, not even the handler, and returns true even if a component
    // failed the first time.
    if (isInit_) return true;

    KivoSDK_AppController::ShareInstance().initData();
    {
        // The lock ends before the components start, so code they run can fetch the handler
        // without blocking on this thread.
        std::lock_guard lock(mutex_);
        handler_ = handler;
    }
    // isInit_ stays false here, so a later call with a handler runs the whole start-up.
    if (!handler) return false;

    KivoSDK_CommonVersion::ShareInstance().printVersion();
    // The SDK counts as initialised even when a component failed its check.
    bool result = KivoSDK_ComponentMgr::registeredComponet();
    KivoSDK_AppHeartbeat::shareInstance().startTimer();
    KivoSDK_Tool::isFirstLaunch();
    // Set last, so engine messages are refused until start-up is complete.
    isInit_ = true;
    return result;
}

void KivoSDK::receiveEngineMsg(const OptText& mainOrder, const OptText& subOrder, const OptText& msg,
                               const kivo::CommiterPtr& commiter) {
    if (!isInit_) {
        if (commiter) commiter->commitFail(kivo::kResultException, std::string("KivoSDK Init Fail"));
        return;
    }
    KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(mainOrder, subOrder, msg, commiter);
}

std::shared_ptr<KivoSDK_CommonLib_HandleProtocol> KivoSDK::o_commonHandleProtocol() const {
    std::lock_guard lock(mutex_);
    return handler_;
}

void KivoSDK::resetForTesting() {
    // Takes the two locks in the same order as initData, which rules out a deadlock between them.
    std::lock_guard initLock(initMutex_);
    std::lock_guard lock(mutex_);
    isInit_ = false;
    handler_.reset();
    errorBlock_ = nullptr;
    msgBlock_ = nullptr;
}

void KivoSDK::onSDKError(int code, const OptText& failMsg) {
    // The local shared_ptr keeps the handler alive through the call, which runs without the lock
    // so that the handler may call back into the SDK.
    auto handler = o_commonHandleProtocol();
    if (!handler) return;
    handler->onSDKError(code, failMsg);
    if (auto mirror = o_kivosdkAutoSendErrorToEngineBlock()) mirror(code, failMsg);
}

void KivoSDK::sendMsgToEngine(const OptText& mainOrder, const OptText& subOrder, const OptText& msg) {
    auto handler = o_commonHandleProtocol();
    if (!handler) return;
    handler->sendMsgToEngine(mainOrder, subOrder, msg);
    // The mirror gets its copy after the handler, and gets nothing when no handler is set.
    if (auto mirror = o_kivosdkAutoSendMsgToEngineBlock()) mirror(mainOrder, subOrder, msg);
}

void KivoSDK::sendKivoSDKEventAnalytic(int code, const OptText& extend) {
    KivoSDK_Event_Analytic_Listener::sendKivoSDKEventAnalyticNotification(code, extend);
}

void KivoSDK::setO_kivosdkAutoSendErrorToEngineBlock(ErrorBlock block) {
    std::lock_guard lock(mutex_);
    errorBlock_ = std::move(block);
}

void KivoSDK::setO_kivosdkAutoSendMsgToEngineBlock(MsgBlock block) {
    std::lock_guard lock(mutex_);
    msgBlock_ = std::move(block);
}

KivoSDK::ErrorBlock KivoSDK::o_kivosdkAutoSendErrorToEngineBlock() const {
    std::lock_guard lock(mutex_);
    return errorBlock_;
}

KivoSDK::MsgBlock KivoSDK::o_kivosdkAutoSendMsgToEngineBlock() const {
    std::lock_guard lock(mutex_);
    return msgBlock_;
}

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/KivoSDK_CommonLib_HandleProtocol.h"
#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"

// The SDK's facade: initialisation, the one entry into routing, and the way out for SDK errors,
// unsolicited messages and SDK events.
class KivoSDK {
public:
    using ErrorBlock = std::function<void(int code, const kivo::OptText& failMsg)>;
    using MsgBlock = std::function<void(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                                        const kivo::OptText& msg)>;

    static KivoSDK& ShareInstance();

    // Initialises the SDK once; false (and still uninitialised) without a handler.
    bool initData(std::shared_ptr<KivoSDK_CommonLib_HandleProtocol> handler);
    void receiveEngineMsg(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                          const kivo::OptText& msg, const kivo::CommiterPtr& commiter);
    void onSDKError(int code, const kivo::OptText& failMsg);
    void sendMsgToEngine(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                         const kivo::OptText& msg);
    void sendKivoSDKEventAnalytic(int code, const kivo::OptText& extend);

    // The mirrors a web page sets while it is open; set on one thread, called on any.
    void setO_kivosdkAutoSendErrorToEngineBlock(ErrorBlock block);
    void setO_kivosdkAutoSendMsgToEngineBlock(MsgBlock block);
    ErrorBlock o_kivosdkAutoSendErrorToEngineBlock() const;
    MsgBlock o_kivosdkAutoSendMsgToEngineBlock() const;

    bool o_isInit() const { return isInit_.load(); }
    // Back to a process's first state (not initialised, no handler, no mirrors), for tests that
    // share one process; the components and the heartbeat keep what they have.
    void resetForTesting();
    std::shared_ptr<KivoSDK_CommonLib_HandleProtocol> o_commonHandleProtocol() const;

private:
    KivoSDK() = default;

    std::atomic<bool> isInit_{false};
    mutable std::mutex mutex_;
    std::mutex initMutex_;
    ErrorBlock errorBlock_;
    MsgBlock msgBlock_;
    std::shared_ptr<KivoSDK_CommonLib_HandleProtocol> handler_;
};

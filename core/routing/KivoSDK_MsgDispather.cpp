#include "core/routing/KivoSDK_MsgDispather.h"

#include <exception>
#include <mutex>

#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::OptText;

namespace {

// Reason given when something other than a std::exception is thrown.
constexpr const char* kUnknownExceptionReason = "unknown exception";

// Nobody waits for the answer of a request sent without a reply object.
class NullCommiter : public KivoSDK_MsgCommiter_Protocol {
public:
    void commitFail(int, const OptText&) override {}
    void commitCallbackMsg(const OptText&) override {}
};

const kivo::CommiterPtr& orNullCommiter(const kivo::CommiterPtr& commiter) {
    static const kivo::CommiterPtr none = std::make_shared<NullCommiter>();
    return commiter ? commiter : none;
}

void failGuarded(const kivo::CommiterPtr& commiter, int code, const std::string& text) {
    try {
        commiter->commitFail(code, text);
    } catch (...) {
        kivo::Console::log("KivoSDK_Msg commit failed while reporting: " + text);
    }
}

}  // namespace

std::shared_ptr<KivoSDK_MsgMainDealer> KivoSDK_MsgMainDealer::initWithMainOrder(
    const std::string& mainOrder) {
    return std::make_shared<KivoSDK_MsgMainDealer>(mainOrder);
}

void KivoSDK_MsgMainDealer::regSubDealer(const std::string& subOrder,
                                         std::shared_ptr<KivoSDK_MsgSubDealer_Protocol> subDealer) {
    if (!subDealer) return;
    std::unique_lock lock(mutex_);
    subDealers_[subOrder] = std::move(subDealer);
}

std::shared_ptr<KivoSDK_MsgSubDealer_Protocol> KivoSDK_MsgMainDealer::subDealer(
    const std::string& subOrder) const {
    std::shared_lock lock(mutex_);
    auto it = subDealers_.find(subOrder);
    return it == subDealers_.end() ? nullptr : it->second;
}

size_t KivoSDK_MsgMainDealer::subDealerCount() const {
    std::shared_lock lock(mutex_);
    return subDealers_.size();
}

void KivoSDK_MsgMainDealer::dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                                                const kivo::CommiterPtr& commiter) {
    const kivo::CommiterPtr& reply = orNullCommiter(commiter);
    try {
        std::shared_ptr<KivoSDK_MsgSubDealer_Protocol> handler;
        if (subOrder) handler = this->subDealer(*subOrder);
        if (handler) {
            handler->p_dealMsgWithSubOrder(subOrder, msg, reply);
        } else {
            reply->commitFail(kivo::kResultUnregistered,
                              "平台未注册协议" + mainOrder_ + "-" + kivo::orNull(subOrder));
        }
    } catch (const std::exception& e) {
        failGuarded(
            reply, kivo::kResultException,
            "KivoSDK_Msg Deal Msg:" + mainOrder_ + "-" + kivo::orNull(subOrder) + " Error[" + e.what() + "]");
    } catch (...) {
        failGuarded(reply, kivo::kResultException,
                    "KivoSDK_Msg Deal Msg:" + mainOrder_ + "-" + kivo::orNull(subOrder) + " Error[" +
                        kUnknownExceptionReason + "]");
    }
}

KivoSDK_MsgDispather& KivoSDK_MsgDispather::ShareInstance() {
    static KivoSDK_MsgDispather* dispatcher = [] {
        auto* d = kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_MsgDispather());
        KivoSDK_MsgCommiter_Base::registerMsgCommiterListener(d);
        return d;
    }();
    return *dispatcher;
}

void KivoSDK_MsgDispather::regSubDealerWithSubDealer(
    const std::shared_ptr<KivoSDK_MsgSubDealer_Protocol>& subDealer) {
    if (!subDealer) return;
    const std::string mainOrder = subDealer->p_getMainOrderStr();
    std::shared_ptr<KivoSDK_MsgMainDealer> dealer;
    {
        std::unique_lock lock(mutex_);
        auto& slot = mainDealers_[mainOrder];
        if (!slot) slot = KivoSDK_MsgMainDealer::initWithMainOrder(subDealer->p_getMainOrderStr());
        dealer = slot;
    }
    dealer->regSubDealer(subDealer->p_getSubOrderStr(), subDealer);
}

std::shared_ptr<KivoSDK_MsgMainDealer> KivoSDK_MsgDispather::mainDealer(const std::string& mainOrder) const {
    std::shared_lock lock(mutex_);
    auto it = mainDealers_.find(mainOrder);
    return it == mainDealers_.end() ? nullptr : it->second;
}

size_t KivoSDK_MsgDispather::mainDealerCount() const {
    std::shared_lock lock(mutex_);
    return mainDealers_.size();
}

void KivoSDK_MsgDispather::resetForTesting() {
    std::map<std::string, std::shared_ptr<KivoSDK_MsgMainDealer>, std::less<>> dropped;
    {
        std::unique_lock lock(mutex_);
        dropped.swap(mainDealers_);
    }
}

void KivoSDK_MsgDispather::dealMsgWithMainOrder(const OptText& mainOrder, const OptText& subOrder,
                                                const OptText& msg, const kivo::CommiterPtr& msgCommiter) {
    std::shared_ptr<KivoSDK_MsgMainDealer> dealer;
    if (mainOrder) dealer = this->mainDealer(*mainOrder);
    if (!dealer) {
        orNullCommiter(msgCommiter)
            ->commitFail(kivo::kResultUnregistered, "平台未发现mainOrder->" + kivo::orNull(mainOrder));
        return;
    }
    dealer->dealMsgWithSubOrder(subOrder, msg, msgCommiter);
}

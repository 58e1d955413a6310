#include "core/routing/KivoSDK_MsgDispather.h"

#include <mutex>

#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::OptText;

KivoSDK_MsgDispather& KivoSDK_MsgDispather::ShareInstance() {
    // The dispatcher's commit operation does nothing, so it does not subscribe: every commit
    // would build a notification for it alone.
    static KivoSDK_MsgDispather* dispatcher =
        kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_MsgDispather());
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
        // Nobody waits for the answer of a request sent without a reply object.
        if (msgCommiter)
            msgCommiter->commitFail(kivo::kResultUnregistered,
                                    "平台未发现mainOrder->" + kivo::orNull(mainOrder));
        return;
    }
    dealer->dealMsgWithSubOrder(subOrder, msg, msgCommiter);
}

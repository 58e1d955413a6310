#include "core/routing/KivoSDK_MsgMainDealer.h"

#include <exception>
#include <mutex>

#include "core/routing/KivoSDK_ResultCodes.h"
#include "platform/foundation/Console.h"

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

// The guard's answer. A request the handler has answered already keeps that answer alone: the
// exception is only logged.
void failGuarded(const kivo::CommiterPtr& commiter, int code, const std::string& text) {
    if (commiter->hasAnswered()) {
        kivo::Console::log(text);
        return;
    }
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

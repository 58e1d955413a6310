#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "core/routing/KivoSDK_MsgCommiter_Listener.h"
#include "core/routing/KivoSDK_MsgMainDealer.h"

// Routes a request by main order to its main dealer, which finds the handler by sub order.
class KivoSDK_MsgDispather : public KivoSDK_MsgCommiter_Listener {
public:
    static KivoSDK_MsgDispather& ShareInstance();

    void regSubDealerWithSubDealer(const std::shared_ptr<KivoSDK_MsgSubDealer_Protocol>& subDealer);
    void dealMsgWithMainOrder(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                              const kivo::OptText& msg, const kivo::CommiterPtr& msgCommiter);

    std::shared_ptr<KivoSDK_MsgMainDealer> mainDealer(const std::string& mainOrder) const;
    size_t mainDealerCount() const;
    // Forgets every handler, as in a new process, for tests that share one process.
    void resetForTesting();

    void msgCommiter2EngineSuc(const kivo::Notification&) override {}

private:
    KivoSDK_MsgDispather() = default;

    mutable std::shared_mutex mutex_;
    std::map<std::string, std::shared_ptr<KivoSDK_MsgMainDealer>, std::less<>> mainDealers_;
};

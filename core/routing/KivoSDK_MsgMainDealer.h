#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"

// The handlers of one main order, by sub order.
class KivoSDK_MsgMainDealer {
public:
    explicit KivoSDK_MsgMainDealer(std::string mainOrder) : mainOrder_(std::move(mainOrder)) {}
    static std::shared_ptr<KivoSDK_MsgMainDealer> initWithMainOrder(const std::string& mainOrder);

    // A later handler for the same sub order replaces the earlier one.
    void regSubDealer(const std::string& subOrder, std::shared_ptr<KivoSDK_MsgSubDealer_Protocol> subDealer);
    // Finds the handler and runs it under the exception guard.
    void dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                             const kivo::CommiterPtr& commiter);

    const std::string& o_mainOrder() const { return mainOrder_; }
    std::shared_ptr<KivoSDK_MsgSubDealer_Protocol> subDealer(const std::string& subOrder) const;
    size_t subDealerCount() const;

private:
    const std::string mainOrder_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::shared_ptr<KivoSDK_MsgSubDealer_Protocol>, std::less<>> subDealers_;
};

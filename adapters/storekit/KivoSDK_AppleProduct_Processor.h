#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"
#include "platform/foundation/Json.h"
#include "platform/storekit/StoreKit.h"

// Turns the backend's product list into one with the store's localized prices: asks the store
// for the products and answers each known product's dictionary with seven fields added. One
// request at a time; the first store answer answers whatever request waits then.
class KivoSDK_AppleProduct_Processor : public kivo::SKProductsRequestDelegate {
public:
    static KivoSDK_AppleProduct_Processor& shareInstance();

    // Answers later through commiter; a request still waiting is dropped unanswered.
    void startReqLocalProduct(const kivo::Json& products, const kivo::CommiterPtr& commiter);

    void productsRequest_didReceiveResponse(const std::shared_ptr<kivo::SKProductsRequest>& request,
                                            const kivo::SKProductsResponse& response) override;
    // A failed request is answered like an empty one, with the store's error as the reason.
    void request_didFailWithError(const std::shared_ptr<kivo::SKProductsRequest>& request,
                                  const kivo::SKError& error) override;

    kivo::Json resetLocalProduct(const std::vector<kivo::SKProduct>& products);
    // The price in the currency style of the product's price locale; "" when it cannot be written.
    static std::string priceFormatter(const kivo::SKProduct& product);
    void conversionSuc(const kivo::Json& list);
    void conversionFail(const std::string& reason);

    kivo::CommiterPtr o_commiter() const;
    void setO_commiter(kivo::CommiterPtr commiter);
    kivo::Json o_product_dic() const;
    void setO_product_dic(kivo::Json dic);
    // No request waits and no product list is kept, as in a new process, for tests that share one
    // process.
    void resetForTesting();

    static constexpr int kFailCode = 50105;

private:
    KivoSDK_AppleProduct_Processor() = default;
    kivo::CommiterPtr takeCommiter();

    mutable std::mutex mutex_;
    kivo::CommiterPtr commiter_;
    kivo::Json productDic_ = kivo::Json::object();
};

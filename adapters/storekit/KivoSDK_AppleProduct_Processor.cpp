/*
 * Asks the store for the backend's products and answers the waiting commiter with the same
 * products carrying localized texts and prices. startReqLocalProduct keeps the commiter and the
 * products by id, then starts the request; the store's answer comes back through the delegate
 * methods and ends in conversionSuc or conversionFail. Both take the commiter out of the shared
 * state, so it gets one answer at most. mutex_ guards the commiter and the product dictionary, and
 * is never held while a commiter or the store is called.
 */
#include "adapters/storekit/KivoSDK_AppleProduct_Processor.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;

namespace {

// "%.2f" of the price, in the C locale whatever the device's.
std::string twoDecimals(const std::string& price) {
    // The fixed format always writes two decimals: a value of 6 gives "6.00". A result longer than
    // the 64 characters of buf gives "".
    const double value = kivo::leadingDouble(price);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : "";
}

}  // namespace

KivoSDK_AppleProduct_Processor& KivoSDK_AppleProduct_Processor::shareInstance() {
    // Created once on first use and never deleted, so the delegate pointer handed to store
    // requests stays valid until the process ends.
    static auto* instance =
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_AppleProduct_Processor());
    return *instance;
}

kivo::CommiterPtr KivoSDK_AppleProduct_Processor::o_commiter() const {
    std::lock_guard lock(mutex_);
    return commiter_;
}
void KivoSDK_AppleProduct_Processor::setO_commiter(kivo::CommiterPtr commiter) {
    std::lock_guard lock(mutex_);
    commiter_ = std::move(commiter);
}
Json KivoSDK_AppleProduct_Processor::o_product_dic() const {
    std::lock_guard lock(mutex_);
    return productDic_;
}
void KivoSDK_AppleProduct_Processor::setO_product_dic(Json dic) {
    std::lock_guard lock(mutex_);
    productDic_ = std::move(dic);
}

void KivoSDK_AppleProduct_Processor::resetForTesting() {
    // Declared outside the locked block so that the last reference to the commiter goes after
    // mutex_ is released; its destructor could otherwise run under the lock.
    kivo::CommiterPtr dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(commiter_, nullptr);
        productDic_ = Json::object();
    }
}

// Reads and clears in one locked step: of two answers arriving together, one gets the commiter and
// the other gets null and stays silent.
kivo::CommiterPtr KivoSDK_AppleProduct_Processor::takeCommiter() {
    std::lock_guard lock(mutex_);
    return std::exchange(commiter_, nullptr);
}

void KivoSDK_AppleProduct_Processor::startReqLocalProduct(const Json& products,
                                                          const kivo::CommiterPtr& commiter) {
    Json dic = Json::object();
    if (products.is_array()) {
        for (const Json& product : products) {
            // Keyed by product id: entries without one are skipped, and of two entries with the
            // same id the later replaces the earlier, so the store is asked for that id once.
            if (auto id = kivo::scalarText(product, "pay_product_id")) dic[*id] = product;
        }
    }
    std::set<std::string> ids;
    for (auto it = dic.begin(); it != dic.end(); ++it) ids.insert(it.key());
    {
        // Stored before the empty check and before the request starts, because conversionFail and
        // the store's callbacks find the commiter only here.
        std::lock_guard lock(mutex_);
        commiter_ = commiter;
        productDic_ = std::move(dic);
    }
    if (ids.empty()) {
        conversionFail("【本地化价格】商品数据来源。错误：转换失败");
        return;
    }
    auto request = kivo::SKProductsRequest::initWithProductIdentifiers(std::move(ids));
    request->setDelegate(this);
    request->start();
}

void KivoSDK_AppleProduct_Processor::productsRequest_didReceiveResponse(
    const std::shared_ptr<kivo::SKProductsRequest>&, const kivo::SKProductsResponse& response) {
    if (response.products.empty()) {
        conversionFail("【本地化价格】苹果端接收成功。错误：无任何商品");
        return;
    }
    conversionSuc(resetLocalProduct(response.products));
}

Json KivoSDK_AppleProduct_Processor::resetLocalProduct(const std::vector<kivo::SKProduct>& products) {
    // A copy taken under the lock, so the loop works on one unchanging dictionary even if a new
    // request replaces it meanwhile.
    const Json dic = o_product_dic();
    Json list = Json::array();
    for (const auto& product : products) {
        Json entry = KivoSDK_Tool::getMutDicWithDic(
            KivoSDK_Tool::getValueFromDicWithDic(dic, product.productIdentifier));
        // These assignments overwrite backend fields of the same name; the other fields of the
        // entry stay as they came.
        entry["price"] = twoDecimals(product.price);
        entry["dec"] = product.localizedDescription;
        entry["currency"] = product.priceLocale.currencyCode();
        entry["symbol"] = product.priceLocale.currencySymbol();
        entry["title"] = product.localizedTitle;
        entry["formattedPrice"] = priceFormatter(product);
        entry["countryCode"] = product.priceLocale.countryCode();
        list.push_back(std::move(entry));
    }
    return list;
}

std::string KivoSDK_AppleProduct_Processor::priceFormatter(const kivo::SKProduct& product) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::createCanonical(product.priceLocale.localeIdentifier().c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(locale, status));
    // ICU reports failure through status, so it is checked after each step; any failure gives ""
    // and the product is still listed, with an empty formattedPrice.
    if (U_FAILURE(status) || !format) return "";
    // The store's price is a decimal number: format its digits, not a binary approximation.
    icu::Formattable amount(icu::StringPiece(product.price), status);
    if (U_FAILURE(status)) return "";
    icu::UnicodeString out;
    format->format(amount, out, status);
    if (U_FAILURE(status)) return "";
    std::string text;
    out.toUTF8String(text);
    return text;
}

void KivoSDK_AppleProduct_Processor::conversionSuc(const Json& list) {
    // A list built from a store answer has one entry per product and is not empty here; the check
    // matters to direct callers.
    if (list.empty()) {
        conversionFail("【本地化价格】本地化转换成功。错误：但是商品为空");
        return;
    }
    if (auto commiter = takeCommiter())
        commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(Json{{"product", list}}));
}

void KivoSDK_AppleProduct_Processor::request_didFailWithError(const std::shared_ptr<kivo::SKProductsRequest>&,
                                                              const kivo::SKError& error) {
    conversionFail("【本地化价格】苹果端请求失败。错误：" + error.description());
}

void KivoSDK_AppleProduct_Processor::conversionFail(const std::string& reason) {
    if (auto commiter = takeCommiter())
        commiter->commitFail(kFailCode, "【本地化价格】商品本地化失败 ->" + reason);
}

#include <gtest/gtest.h>

#include "adapters/storekit/KivoSDK_AppleProduct_Processor.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/storekit/StoreKitTestSupport.h"

using kivo::Json;
using kivo::test::RecordingCommiter;
using Processor = KivoSDK_AppleProduct_Processor;

namespace {

class LocalizedProducts : public kivo::test::StoreFixture {
protected:
    std::shared_ptr<RecordingCommiter> request(const Json& products) {
        auto commiter = std::make_shared<RecordingCommiter>();
        Processor::shareInstance().startReqLocalProduct(products, commiter);
        return commiter;
    }
    static Json backend(const std::string& sku, const std::string& name) {
        return {{"product_id", "p-" + sku}, {"pay_product_id", sku}, {"name", name}, {"price", "backend"}};
    }
    void expectFailure(const std::shared_ptr<RecordingCommiter>& c, const std::string& reason) {
        ASSERT_EQ(c->answers().size(), 1u);
        EXPECT_FALSE(c->answers()[0].success);
        EXPECT_EQ(c->answers()[0].code, 50105);
        EXPECT_EQ(c->answers()[0].text, "【本地化价格】商品本地化失败 ->" + reason);
    }
};

TEST_F(LocalizedProducts, KnownProductsComeBackWithTheStoresLocalizedFields) {
    store->setCatalogue({kivo::test::storeProduct("cny", "6", "zh_CN@currency=CNY"),
                         kivo::test::storeProduct("usd", "0.99"),
                         kivo::test::storeProduct("yen", "600", "ja_JP@currency=JPY")});
    auto c = request(
        Json::array({backend("usd", "Gems"), backend("unknown", "Nothing"), backend("cny", "Coins")}));
    EXPECT_TRUE(c->answers().empty());
    run();
    ASSERT_EQ(c->answers().size(), 1u);
    ASSERT_TRUE(c->answers()[0].success);
    const Json answer = kivo::test::parsedText(c->answers()[0].text);
    ASSERT_EQ(answer["product"].size(), 2u);
    // In the store's order; the backend's fields stay, "price" is replaced.
    const Json want[] = {
        {{"product_id", "p-cny"},
         {"pay_product_id", "cny"},
         {"name", "Coins"},
         {"price", "6.00"},
         {"dec", "About cny"},
         {"currency", "CNY"},
         {"symbol", "¥"},
         {"title", "Title of cny"},
         {"formattedPrice", "¥6.00"},
         {"countryCode", "CN"}},
        {{"product_id", "p-usd"},
         {"pay_product_id", "usd"},
         {"name", "Gems"},
         {"price", "0.99"},
         {"dec", "About usd"},
         {"currency", "USD"},
         {"symbol", "$"},
         {"title", "Title of usd"},
         {"formattedPrice", "$0.99"},
         {"countryCode", "US"}},
    };
    EXPECT_EQ(answer["product"][0], want[0]);
    EXPECT_EQ(answer["product"][1], want[1]);

    auto yen = request(Json::array({backend("yen", "Yen")}));
    run();
    const Json y = kivo::test::parsedText(yen->answers()[0].text)["product"][0];
    EXPECT_EQ(y["price"], "600.00");
    EXPECT_EQ(y["formattedPrice"], "￥600");
    EXPECT_EQ(y["currency"], "JPY");
}

TEST_F(LocalizedProducts, TheLaterOfTwoDictionariesWithOneIdIsAsked) {
    auto c = request(Json::array({backend("gems60", "first"), backend("gems60", "second")}));
    EXPECT_EQ(store->journal().calls().back().detail, "gems60");
    run();
    const Json answer = kivo::test::parsedText(c->answers()[0].text);
    ASSERT_EQ(answer["product"].size(), 1u);
    EXPECT_EQ(answer["product"][0]["name"], "second");
}

TEST_F(LocalizedProducts, Failures) {
    auto noIds = request(Json::array({{{"name", "no id"}}, "not a dictionary"}));
    expectFailure(noIds, "【本地化价格】商品数据来源。错误：转换失败");
    EXPECT_TRUE(store->journal().calls().empty());

    auto unknown = request(Json::array({backend("unknown", "x")}));
    run();
    expectFailure(unknown, "【本地化价格】苹果端接收成功。错误：无任何商品");
}

TEST_F(LocalizedProducts, TheFirstStoreAnswerAnswersTheRequestWaitingThen) {
    store->setHoldProductRequests(true);
    auto first = request(Json::array({backend("gems60", "a")}));
    auto second = request(Json::array({backend("vip", "b")}));
    ASSERT_TRUE(store->answerProductsRequest());  // the first request's products
    ASSERT_TRUE(store->answerProductsRequest());
    run();
    EXPECT_TRUE(first->answers().empty());
    ASSERT_EQ(second->answers().size(), 1u);
    // Built from the first answer's products, which the second request's table does not hold.
    const Json answer = kivo::test::parsedText(second->answers()[0].text);
    EXPECT_FALSE(answer["product"][0].contains("pay_product_id"));
    EXPECT_EQ(answer["product"][0]["title"], "Title of gems60");
}

TEST_F(LocalizedProducts, AFailedStoreRequestIsAnswered) {
    store->setHoldProductRequests(true);
    auto waiting = request(Json::array({backend("gems60", "a")}));
    ASSERT_TRUE(store->failProductsRequest(kivo::SKError{kivo::SKError::kDomain, 0, "offline", {}, {}}));
    run();
    expectFailure(waiting,
                  R"(【本地化价格】苹果端请求失败。错误：Error Domain=SKErrorDomain Code=0 "offline")");
}

}  // namespace

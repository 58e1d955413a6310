/*
 * Checks the default behaviour of KivoSDK_Component_ProcessorBase: its operations call the success
 * callback before returning, and reSetEventValue adds user data to an event. The user data comes
 * from the KivoSDK_Mgr_UserInfo singleton, so the second test checks the empty state before it
 * sets any values.
 */
#include <gtest/gtest.h>

#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/components/KivoSDK_Component_ProcessorBase.h"

using kivo::Json;
using kivo::OptText;
using Base = KivoSDK_Component_ProcessorBase;

TEST(ProcessorBase, BaseOperationsAnswerSuccessAtOnce) {
    std::vector<std::string> got;
    Base::SucBlock suc = [&](const OptText& m) { got.push_back(m.value_or("?")); };
    Base::FailBlock fail = [&](int, const OptText&) { got.push_back("failed"); };
    Base::initThirdSDK(suc, fail);
    Base::eventReport_purchaseEvent(Json::object(), suc, fail);
    Base::eventReport_customEvent(std::string("e"), std::nullopt, suc, fail);
    // Without a success callback nothing is called, the failure callback neither.
    Base::initThirdSDK(nullptr, fail);
    EXPECT_EQ(got, (std::vector<std::string>{"你调用的是基类初始化方法-initThirdSDK",
                                             "你调用的是基类初始化方法-eventReport_purchaseEvent",
                                             "你调用的是基类初始化方法-eventReport_customEvent"}));
}

TEST(ProcessorBase, EventsAreStampedWithTheLoggedInUser) {
    // Absent, text, array and null: whatever is not a JSON object is replaced by an error object.
    for (const std::optional<Json>& bad :
         {std::optional<Json>(), std::optional<Json>("text"), std::optional<Json>(Json::array({1})),
          std::optional<Json>(Json())}) {
        SCOPED_TRACE(bad ? bad->dump() : "nothing");
        EXPECT_EQ(Base::reSetEventValue(bad), (Json{{"error", "源数据有问题"}}));
    }

    const Json event = {{"name", "level"}, {"uid", "stale"}};
    // Without a user the fields are still written as empty text, and the stale uid is overwritten
    // rather than kept.
    EXPECT_EQ(Base::reSetEventValue(event),
              (Json{{"name", "level"}, {"uid", ""}, {"nation", ""}, {"ar_time_date", ""}}));

    auto& user = KivoSDK_Mgr_UserInfo::ShareInstance();
    user.setO_kivo_user_id(std::string("u42"));
    user.setO_kivo_nation(std::string("Hanoi"));
    user.setO_kivo_create_time(std::string("20250131"));
    // The same event now gives different stamps, so the user data is read at each call.
    EXPECT_EQ(Base::reSetEventValue(event),
              (Json{{"name", "level"}, {"uid", "u42"}, {"nation", "Hanoi"}, {"ar_time_date", "20250131"}}));
    EXPECT_EQ(event["uid"], "stale");  // the argument is left alone
}

#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/routing/KivoSDK_MsgCommiter_Base.h"

// Reply object of a web page's request: answers the page through its result block and traces
// the answer. It posts no commit notification.
class KivoSDK_WebView_MsgCommiter : public KivoSDK_MsgCommiter_Base {
public:
    using ResultBlock = std::function<void(const std::string& json)>;
    using KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base;

    void commitCallbackMsg(const kivo::OptText& msg) override;
    void commitFail(int code, const kivo::OptText& failMsg) override;

    void setO_sdkDealResultBlock(ResultBlock block);
    ResultBlock o_sdkDealResultBlock() const;

    // What a trace of a web message carries: credentials scrubbed, addresses without their query.
    static kivo::OptText traceText(const kivo::OptText& text);

private:
    void answer(int code, const kivo::OptText& msg, int event);

    mutable std::mutex mutex_;
    ResultBlock resultBlock_;
};

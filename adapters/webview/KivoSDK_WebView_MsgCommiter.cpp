/*
 * Builds the JSON answer to a web page's request and hands it to the page's result block. Success
 * and failure both pass through one private method, which marks the request answered, builds the
 * text, calls the block and then posts an analytics event with URL queries removed.
 */
#include "adapters/webview/KivoSDK_WebView_MsgCommiter.h"

#include "adapters/webview/KivoSDK_WebView_JSAndOC.h"
#include "adapters/webview/PageOrigin.h"
#include "core/KivoSDK.h"
#include "core/tools/TraceScrub.h"

void KivoSDK_WebView_MsgCommiter::commitCallbackMsg(const kivo::OptText& msg) {
    answer(200, msg, 12102);
}

void KivoSDK_WebView_MsgCommiter::commitFail(int code, const kivo::OptText& failMsg) {
    answer(code, failMsg, 12103);
}

void KivoSDK_WebView_MsgCommiter::answer(int code, const kivo::OptText& msg, int event) {
    noteAnswered();
    const std::string json = KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithMainOrder(
        o_mainOrder(), o_subOrder(), msg, o_callbackId(), code);
    // The getter returns a copy made under the lock, so the block runs with the mutex released and
    // may itself replace the stored block without deadlock.
    if (auto block = o_sdkDealResultBlock()) block(json);
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(event, traceText(json));
}

// Events are scrubbed where they are posted; addresses lose their queries here.
kivo::OptText KivoSDK_WebView_MsgCommiter::traceText(const kivo::OptText& text) {
    if (!text) return text;
    return kivo::withoutUrlQueries(*text);
}

void KivoSDK_WebView_MsgCommiter::setO_sdkDealResultBlock(ResultBlock block) {
    std::lock_guard lock(mutex_);
    resultBlock_ = std::move(block);
}

KivoSDK_WebView_MsgCommiter::ResultBlock KivoSDK_WebView_MsgCommiter::o_sdkDealResultBlock() const {
    std::lock_guard lock(mutex_);
    return resultBlock_;
}

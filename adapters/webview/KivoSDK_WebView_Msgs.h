#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The webView messages; the web view component creates them by class name.

// webView/show {"title", "url", "isEncode", "orientation", "isNavBar"}: opens the page and answers
// at every load state.
class KivoSDK_WebView_Msg_webView_show : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_WebView_Msg_webView_show, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "webView"; }
    std::string p_getSubOrderStr() override { return "show"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// webView/browserShow {"title", "url", "orientation", "isNavBar"}: opens the browser view and
// answers when the user closes it.
class KivoSDK_WebView_Msg_webView_browserShow : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_WebView_Msg_webView_browserShow, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "webView"; }
    std::string p_getSubOrderStr() override { return "browserShow"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// webView/closeBrowser: dismisses what is on top and answers when that is done.
class KivoSDK_WebView_Msg_webView_closeBrowser : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_WebView_Msg_webView_closeBrowser, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "webView"; }
    std::string p_getSubOrderStr() override { return "closeBrowser"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

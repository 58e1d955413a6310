#pragma once

#include "core/routing/KivoSDK_MsgCommiter_Base.h"

// Reply object of an engine request with a call identifier: answers the engine and traces it.
class KivoSDK_Unity_MsgCommiter : public KivoSDK_MsgCommiter_Base {
public:
    using KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base;
    void commitCallbackMsg(const kivo::OptText& msg) override;
    void commitFail(int code, const kivo::OptText& failMsg) override;
};

// Reply object of an engine request nobody waits for: the commit notification only.
class KivoSDK_Unity_MsgNoneCommiter : public KivoSDK_MsgCommiter_Base {
public:
    using KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base;
};

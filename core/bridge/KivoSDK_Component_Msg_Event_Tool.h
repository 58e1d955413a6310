#pragma once

#include "core/tools/Values.h"

// The trace of every answer: SDK events 10102 (success) and 10103 (failure).
class KivoSDK_Component_Msg_Event_Tool {
public:
    static void sendDealSucMsg(const kivo::OptText& result, const kivo::OptText& mainOrder,
                               const kivo::OptText& subOrder, const kivo::OptText& arg,
                               const kivo::OptText& tag);
    static void sendDealFailMsg(int code, const kivo::OptText& failMsg, const kivo::OptText& mainOrder,
                                const kivo::OptText& subOrder, const kivo::OptText& arg,
                                const kivo::OptText& tag);
    // The text as a trace may carry it.
    static kivo::OptText computeParamStr(const kivo::OptText& text, const kivo::OptText& subOrder);
};

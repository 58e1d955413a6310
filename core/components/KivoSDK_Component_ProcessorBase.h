#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// Base of the partner processors (KivoSDK_<Component>_Processor). A processor declares its own
// operations of the same names; these answer for a processor that has none.
class KivoSDK_Component_ProcessorBase {
public:
    using SucBlock = std::function<void(const kivo::OptText& msg)>;
    using FailBlock = std::function<void(int code, const kivo::OptText& failMsg)>;

    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    static void eventReport_purchaseEvent(const std::optional<kivo::Json>& event, const SucBlock& sucBlock,
                                          const FailBlock& failBlock);
    static void eventReport_customEvent(const kivo::OptText& eventName, const std::optional<kivo::Json>& info,
                                        const SucBlock& sucBlock, const FailBlock& failBlock);

    // A copy of the event map stamped with the logged-in user's "uid", "nation" and
    // "ar_time_date" ("" when absent); {"error": "源数据有问题"} when event is not a map.
    static kivo::Json reSetEventValue(const std::optional<kivo::Json>& event);
};

#pragma once

#include <string>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "platform/foundation/Json.h"

// Every call into the AIHelp client. Either callback may be null. Until the client reports a
// successful initialisation every operation but initThirdSDK fails with 80102.
class KivoSDK_AIHelp_Processor {
public:
    using SucBlock = KivoSDK_Component_ProcessorBase::SucBlock;
    using FailBlock = KivoSDK_Component_ProcessorBase::FailBlock;

    static constexpr int kNotConfigured = 80101;
    static constexpr int kNotInitialised = 80102;

    // Answers at once, without waiting for the client's result.
    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    // {"user_id", "user_name", "server_id", "customData" (JSON text), "userTags" ("a,b")}.
    static void setAIHelpWithParam(const kivo::Json& param, const SucBlock& sucBlock,
                                   const FailBlock& failBlock);
    static void updateAIHelpLanguage(const std::string& language, const SucBlock& sucBlock,
                                     const FailBlock& failBlock);
    static void showRPAWithEntranceId(const kivo::OptText& entranceId, const kivo::OptText& msg,
                                      const SucBlock& sucBlock, const FailBlock& failBlock);
    static void resetUserInfoWithSucCallBack(const SucBlock& sucBlock, const FailBlock& failBlock);

    static bool isInitialised();
    // Not initialised and no callbacks registered, as in a new process, for tests that share one
    // process (each installs a client of its own).
    static void resetForTesting();
};

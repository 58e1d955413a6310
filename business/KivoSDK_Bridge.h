#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

using KivoSDK_SucBlock = std::function<void(const kivo::OptText& msg)>;
using KivoSDK_FailBlock = std::function<void(int code, const kivo::OptText& failMsg)>;

// Reply object of an internal message: hands the answer to the sender's callbacks, then traces
// it. Answers once; a later commit is dropped.
class KivoSDK_Bridge_MsgCommiter : public KivoSDK_MsgCommiter_Base {
public:
    using KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base;

    void setBackCallWithSucBlock(KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock);

    void commitCallbackMsg(const kivo::OptText& msg) override;
    void commitFail(int code, const kivo::OptText& failMsg) override;

private:
    // The callbacks are set before the message is sent and never again.
    KivoSDK_SucBlock sucBlock_;
    KivoSDK_FailBlock failBlock_;
    std::atomic<bool> committed_{false};
};

// Sends internal messages through the facade, exactly as the engine's are routed.
class KivoSDK_Bridge {
public:
    // What an internal message carries: a dictionary (sent as one-line JSON), a text (as it is) or
    // nothing.
    class Args {
    public:
        Args() = default;
        Args(std::nullopt_t) {}
        Args(const kivo::Json& value);
        Args(const std::optional<kivo::Json>& value) : Args(value ? Args(*value) : Args()) {}
        Args(kivo::OptText text) : text_(std::move(text)) {}
        Args(std::string text) : text_(std::move(text)) {}
        Args(const char* text) : text_(std::string(text)) {}
        const kivo::OptText& text() const { return text_; }

    private:
        kivo::OptText text_;
    };

    // Exactly one of the callbacks runs, possibly before this returns, on the thread where the
    // handler answered.
    static void CallKivoSDK(const kivo::OptText& mainOrder, const kivo::OptText& subOrder, const Args& args,
                            KivoSDK_SucBlock susBlock, KivoSDK_FailBlock failBlock);

    // The dictionary of a JSON text (empty for an empty text or an array) with newKey set to
    // newValue; an empty dictionary, without the key, when the text is not JSON. A missing key or
    // value is written "". A dictionary is taken as it is.
    static kivo::Json addNewParamWithOldValueInfo(const std::optional<kivo::Json>& oldValue,
                                                  const kivo::OptText& newKey,
                                                  const std::optional<kivo::Json>& newValue);

    // The identifier the next internal message will carry.
    static int32_t nextCallbackIdForTesting();
    // Identifiers count from 9000 again, as in a new process.
    static void resetForTesting();

private:
    static std::atomic<int32_t> callbackId_;
};

#pragma once

#include <exception>
#include <string>

#include "business/KivoSDK_Bridge.h"

namespace kivo {

inline constexpr int kFlowExceptionCode = 999001;

// Runs the synchronous start of a flow (building its parameters and sending its first message); an
// exception there goes to the failure callback with 999001 "<operation> 请求异常，reason:<reason>".
// Work inside later callbacks is not covered.
template <class Start>
void guardedFlowStart(const char* operation, const KivoSDK_FailBlock& failBlock, Start&& start) {
    std::string reason;
    try {
        start();
        return;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "(null)";
    }
    if (failBlock) failBlock(kFlowExceptionCode, std::string(operation) + " 请求异常，reason:" + reason);
}

}  // namespace kivo

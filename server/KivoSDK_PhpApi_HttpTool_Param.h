#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "server/ESeviceType.h"

// The common parameters and the "sign" of every signed request. Any thread; no state.
class KivoSDK_PhpApi_HttpTool_Param {
public:
    struct SortResult {
        // Every value as text, in sorted key order; a value holding "&" percent-encoded.
        kivo::Json sortParamDic = kivo::Json::object();
        // What is signed: the plain value texts (sort type 0) or "key=value" (sort type 1), joined
        // with no separator.
        std::string sortSignValue;
    };

    // The final parameters of a request to the service: a copy of dic (nothing counts as empty)
    // with the service's common parameters and "sign". A value outside 0..3 gives no parameters.
    static kivo::Json resetHttpPostParam(const std::optional<kivo::Json>& dic, ESeviceType type);
    // Login and pay services.
    static kivo::Json resetSDKParam(kivo::Json dic);
    static kivo::Json resetToolParam(kivo::Json dic);
    static kivo::Json resetTraceParam(kivo::Json dic);
    // The form body of resetTraceParam's result for the entries of dic and more, more's replacing
    // dic's of the same key, written without building either.
    static std::string traceForm(const kivo::Json& dic, const kivo::Json& more);

    static SortResult paramSort(const kivo::Json& dic, int sortType);

    // The key order of the signature: literal by UTF-16 code unit, except that runs of digits
    // compare by numeric value (k2 before k10).
    static bool keyLess(const std::string& a, const std::string& b);
};

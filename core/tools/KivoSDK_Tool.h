#pragma once

#include <optional>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// JSON and dictionary helpers shared by every handler.
class KivoSDK_Tool {
public:
    // The empty dictionary for nothing or a blank text; nothing for a text that is not a JSON
    // object or array; otherwise the parsed value.
    static std::optional<kivo::Json> getJsonWithStr(const kivo::OptText& text);

    // One-line pretty JSON of a dictionary; "" for nothing, a non-dictionary, or a dictionary
    // JSON cannot hold (the error goes to the console).
    static std::string getJsonStrWithDic(const std::optional<kivo::Json>& dic);
    static std::string getJsonStrWithDic(const kivo::Json& dic);
    // Compact JSON of a dictionary; "" for nothing or a non-dictionary, nothing (and a console
    // line) for a dictionary JSON cannot hold.
    static kivo::OptText getJsonStrWithDicNoOptions(const std::optional<kivo::Json>& dic);
    static kivo::OptText getJsonStrWithDicNoOptions(const kivo::Json& dic);
    // Compact JSON of an array; "" for anything else.
    static std::string getJsonStrWithArray(const std::optional<kivo::Json>& array);
    static std::string getJsonStrWithArray(const kivo::Json& array);

    // The value under key when dic is a dictionary holding it (a stored null stays null).
    static std::optional<kivo::Json> getValueFromDicWithDic(const std::optional<kivo::Json>& dic,
                                                            const std::string& key);
    static std::optional<kivo::Json> getValueFromDicWithDic(const kivo::Json& dic, const std::string& key);

    // The value itself, or "" when it is nothing.
    static kivo::Json isEntiyWithKey(const std::optional<kivo::Json>& value);
    static std::string isEntiyWithKey(const kivo::OptText& value);
    static std::string isEntiyWithKey(const std::string& value) { return value; }
    static std::string isEntiyWithKey(const char* value) { return value ? value : ""; }

    // True for nothing, the null value, a text blank after trimming spaces and tabs, and any value
    // that is not a text (with an "isEmpty error-->" console line).
    static bool isEmpty(const std::optional<kivo::Json>& value);
    static bool isEmpty(const kivo::Json& value);
    static bool isEmpty(const kivo::OptText& value);
    static bool isEmpty(const std::string& value);
    static bool isEmpty(const char* value);

    // A copy of a dictionary, or a new empty one for anything else.
    static kivo::Json getMutDicWithDic(const std::optional<kivo::Json>& value);

    static std::string urlEncodedString(const std::string& text);

    // True only in the first run of the app ever; fixed at the first call of the process.
    static bool isFirstLaunch();
    // The next call works the answer out again, as in a new process, for tests that share one.
    static void resetFirstLaunchForTesting();

    // The dictionary in the bundle's <name>.plist, or nothing.
    static std::optional<kivo::Json> getPlistDicWithPlistName(const std::string& name);
};

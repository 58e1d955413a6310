#pragma once

#include <optional>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// A property-list file holding one dictionary, bound once to an existing file. Not thread-safe:
// its user calls it from one thread at a time.
class KivoSDK_PlistTool {
public:
    // Binds to the file at path when it exists (the file is not created). Once bound, true at once
    // and the binding stays.
    bool initDataWithPlistName(const kivo::OptText& path);
    // The file's contents; nothing when unbound or when the file cannot be read or parsed.
    std::optional<kivo::Json> readPlist() const;
    // Writes the dictionary as an XML property list, atomically; false when unbound, when data is
    // not a dictionary a property list can hold (the null value has no form there), or when
    // writing fails. The file is left as it was on failure.
    bool writePlistWithData(const kivo::Json& data) const;
    // Removes delKeys (an array of keys), then adds or replaces the entries of newDic, and writes
    // the result; an unreadable file counts as an empty dictionary. False when unbound.
    bool updateDataWithNewDic(const std::optional<kivo::Json>& newDic,
                              const std::optional<kivo::Json>& delKeys);

    const kivo::OptText& o_plistPath() const { return plistPath_; }
    bool o_isInit() const { return isInit_; }

private:
    kivo::OptText plistPath_;
    bool isInit_ = false;
};

#pragma once

#include <optional>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// Values kept in the keychain as generic passwords whose service and account are the key. Any
// thread.
class KivoSDK_KeyChainStore {
public:
    // Class generic password, service = account = key, accessible after first unlock; a missing
    // key leaves its two pairs out.
    static kivo::Json getKeychainQuery(const kivo::OptText& key);
    // Replaces the item of key with one holding the archive of value.
    static void save(const kivo::OptText& key, const kivo::Json& data);
    // The text or array kept under key; nothing when there is none or it cannot be unarchived.
    static std::optional<kivo::Json> load(const kivo::OptText& key);
};

#include "core/tools/KivoSDK_KeyChainStore.h"

#include "platform/foundation/Console.h"
#include "platform/security/Keychain.h"
#include "platform/security/KeyedArchive.h"

using kivo::Json;

Json KivoSDK_KeyChainStore::getKeychainQuery(const kivo::OptText& key) {
    Json query = Json::object();
    query[kivo::kSecClass] = kivo::kSecClassGenericPassword;
    if (key) {
        query[kivo::kSecAttrService] = *key;
        query[kivo::kSecAttrAccount] = *key;
    }
    query[kivo::kSecAttrAccessible] = kivo::kSecAttrAccessibleAfterFirstUnlock;
    return query;
}

void KivoSDK_KeyChainStore::save(const kivo::OptText& key, const Json& data) {
    Json query = getKeychainQuery(key);
    kivo::Keychain& keychain = kivo::Keychain::shared();
    keychain.deleteItems(query);
    std::string error;
    if (auto archive = kivo::NSKeyedArchiver::archivedDataWithRootObject(data, true, &error)) {
        query[kivo::kSecValueData] = Json::binary(std::move(*archive));
    } else {
        kivo::Console::log("NSKeyedArchiver save fail,reason:" + error);
    }
    // A failed add (keychain locked) is not reported: the next load finds nothing. One a full disk
    // refused is kept by the keychain and written once there is space.
    keychain.addItem(query);
}

std::optional<Json> KivoSDK_KeyChainStore::load(const kivo::OptText& key) {
    Json query = getKeychainQuery(key);
    query[kivo::kSecReturnData] = true;
    query[kivo::kSecMatchLimit] = kivo::kSecMatchLimitOne;
    std::optional<Json> data;
    if (kivo::Keychain::shared().copyMatching(query, &data) != kivo::errSecSuccess || !data ||
        !data->is_binary()) {
        return std::nullopt;
    }
    std::string error;
    auto value = kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses(
        {kivo::ArchivedClass::Text, kivo::ArchivedClass::Array}, data->get_binary(), &error);
    if (!value) kivo::Console::log("NSKeyedArchiver load fail,reason:" + error);
    return value;
}

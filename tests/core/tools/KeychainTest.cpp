/*
 * Runs KivoSDK_KeyChainStore against a file-backed keychain that SetUp empties and installs before
 * each test. The tests save and load through the store's static functions, while the fixture's own
 * pointer to the same keychain shows the items, the recorded calls and the lock from the other
 * side. Values are archived on the way in and unarchived on the way out, so the load failures are
 * reached by putting hand-made bytes under a key. Console capture tells the failures that are
 * reported from those that stay silent.
 */
#include "core/tools/KivoSDK_KeyChainStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/security/Keychain.h"
#include "platform/security/KeyedArchive.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kivo::Json;

// A keychain of its own per test, so tests sharing one process do not see each other's items.
class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string folder = kivo::test::homeDir() + "/keychain." + info->name();
        // A repeated run would otherwise find the items of the one before. A folder that does not
        // exist is no error for remove_all.
        std::filesystem::remove_all(folder);
        keychain = std::make_shared<kivo::FileKeychain>(folder);
        // The store's functions take no keychain argument, so this must come before the first call
        // to them.
        kivo::Keychain::install(keychain);
    }

    // Puts data under key as the item's data, bypassing the archiver.
    void putRaw(const std::string& key, std::vector<uint8_t> data) {
        // Starting from the store's own query gives the item the attributes that load looks for.
        Json attributes = KivoSDK_KeyChainStore::getKeychainQuery(key);
        attributes[kivo::kSecValueData] = Json::binary(std::move(data));
        // A failed ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(keychain->addItem(attributes), kivo::errSecSuccess);
    }

    std::shared_ptr<kivo::FileKeychain> keychain;
};

TEST_F(KeychainStoreTest, QueryNamesAGenericPasswordOfTheKeyAccessibleAfterFirstUnlock) {
    EXPECT_EQ(
        KivoSDK_KeyChainStore::getKeychainQuery("com.kivo.demo"),
        Json::parse(R"({"class": "genericPassword", "service": "com.kivo.demo", "account": "com.kivo.demo",
                              "accessible": "afterFirstUnlock"})"));
    // Pairs without a value are left out.
    EXPECT_EQ(KivoSDK_KeyChainStore::getKeychainQuery(std::nullopt),
              Json::parse(R"({"class": "genericPassword", "accessible": "afterFirstUnlock"})"));
}

TEST_F(KeychainStoreTest, SavedTextsAndArraysLoadBackAndASaveReplacesTheItem) {
    struct Case {
        const char* name;
        Json value;
    };
    const Case cases[] = {
        {"text", "C0FFEE00-0000-4000-8000-000000000000"},
        {"empty text", ""},
        {"Chinese text", "设备号"},
        {"array of texts", Json::array({"a", "b", Json::array({"c"})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the next save a replacement. The count of one below shows that the earlier item is
        // gone and not merely hidden.
        KivoSDK_KeyChainStore::save("key", "an earlier value");
        KivoSDK_KeyChainStore::save("key", c.value);
        EXPECT_EQ(KivoSDK_KeyChainStore::load("key"), c.value);
        EXPECT_EQ(keychain->items().size(), 1u);
    }
    EXPECT_EQ(KivoSDK_KeyChainStore::load("another key"), std::nullopt);
}

TEST_F(KeychainStoreTest, TheItemHoldsTheArchiveAndIsAccessibleAfterFirstUnlock) {
    KivoSDK_KeyChainStore::save("key", "value");
    auto items = keychain->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["accessible"], "afterFirstUnlock");
    // Admits only a text as the root, which shows that the item holds an archive of the text and
    // not its plain bytes.
    auto root = kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses({kivo::ArchivedClass::Text},
                                                                   items[0]["data"].get_binary(), nullptr);
    EXPECT_EQ(root, Json("value"));
}

TEST_F(KeychainStoreTest, DataThatCannotBeUnarchivedLoadsAsNothingWithAConsoleLine) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // These three archive without an error, so it is load that turns them down. The mixed array
    // shows that the check reaches the elements: its root is an array, which load accepts
    // elsewhere, but it holds the number 1.
    const auto numberArchive = kivo::NSKeyedArchiver::archivedDataWithRootObject(42, true, nullptr);
    const auto dictArchive =
        kivo::NSKeyedArchiver::archivedDataWithRootObject(Json::object({{"a", "b"}}), true, nullptr);
    const auto mixedArray =
        kivo::NSKeyedArchiver::archivedDataWithRootObject(Json::array({"a", 1}), true, nullptr);
    // The table below dereferences all three.
    ASSERT_TRUE(numberArchive && dictArchive && mixedArray);
    const Case cases[] = {
        {"not a property list", {'n', 'o', 'p', 'e'}},
        {"no data", {}},
        {"a number", *numberArchive},
        {"a dictionary", *dictArchive},
        {"an array holding a number", *mixedArray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty query clears the keychain, because each pass adds an item under the same key.
        keychain->deleteItems(Json::object());
        putRaw("key", c.data);
        // Created anew in each pass and only after putRaw, so the one expected line belongs to
        // this load.
        kivo::test::ConsoleCapture console;
        EXPECT_EQ(KivoSDK_KeyChainStore::load("key"), std::nullopt);
        ASSERT_EQ(console.lines().size(), 1u);
        // rfind from position 0 can match only at the start, so this tests the prefix and leaves
        // the reason open.
        EXPECT_EQ(console.lines()[0].rfind("NSKeyedArchiver load fail,reason:", 0), 0u) << console.lines()[0];
    }
}

TEST_F(KeychainStoreTest, AnArchivingErrorIsWrittenAndTheAddStillAttempted) {
    kivo::test::ConsoleCapture console;
    KivoSDK_KeyChainStore::save("key", Json::array({"a", nullptr}));
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].rfind("NSKeyedArchiver save fail,reason:", 0), 0u) << console.lines()[0];

    // Taken before the load at the end, so the two calls are those of save alone: delete first,
    // then add.
    auto calls = keychain->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "delete");
    EXPECT_EQ(calls[1].operation, "add");
    EXPECT_EQ(calls[1].status, kivo::errSecSuccess);
    EXPECT_EQ(KivoSDK_KeyChainStore::load("key"), std::nullopt);  // an item without data
}

TEST_F(KeychainStoreTest, ALockedKeychainFailsSilently) {
    keychain->setLocked(true);
    kivo::test::ConsoleCapture console;
    KivoSDK_KeyChainStore::save("key", "value");
    EXPECT_EQ(KivoSDK_KeyChainStore::load("key"), std::nullopt);
    EXPECT_TRUE(console.lines().empty());
    keychain->setLocked(false);
    // Still nothing after unlocking: the save itself stored nothing, and the load above did not
    // merely fail to reach an item.
    EXPECT_EQ(KivoSDK_KeyChainStore::load("key"), std::nullopt);
}

}  // namespace

/*
 * Checks a keychain that keeps items as files in one folder, then the keyed archives that wrap a
 * value in a property list. The fixture gives each test an empty root; item() builds what addItem
 * and pathFor take, and query() the lookup that asks for the data back. Several tests plant a file
 * or folder at the path pathFor returns before the first lookup, then compare both the returned
 * status and what is left on disk. The last test makes writes fail through a hook and moves the
 * test clock to set off the retry.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/security/Keychain.h"
#include "platform/security/KeyedArchive.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The data defaults to one byte for tests that only look at the status. Tests also pass the result
// to pathFor with other data than was stored, so the path must depend on the service and account
// and not on the data.
Json item(const std::string& service, const std::string& account, std::vector<uint8_t> data = {'x'}) {
    return Json{{kSecClass, kSecClassGenericPassword},
                {kSecAttrService, service},
                {kSecAttrAccount, account},
                {kSecAttrAccessible, kSecAttrAccessibleAfterFirstUnlock},
                {kSecValueData, Json::binary(std::move(data))}};
}

// Asking for the data makes copyMatching hand back the bare bytes, which the tests compare
// directly with Json::binary.
Json query(const std::string& service, const std::string& account) {
    return Json{{kSecClass, kSecClassGenericPassword},
                {kSecAttrService, service},
                {kSecAttrAccount, account},
                {kSecReturnData, true}};
}

// Masks off the file type, so files and folders both compare with plain octal modes. If stat
// fails, the zeroed struct makes the result 0 and the failure is reported with the path.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class FileKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = test::homeDir() + "/" + info->name();
        // Two levels below root on purpose of the escape check: "../../escape" joined to this
        // folder would land at root/escape, which a walk of root still finds.
        folder = root + "/Library/Keychain";
        // Clears what an earlier run left. The folder is not created here, so the first add has to
        // create it.
        fs::remove_all(root);
    }
    std::string root;
    std::string folder;
};

TEST_F(FileKeychainTest, ItemsAreFilesOnlyTheUserCanReadAndOutliveTheObject) {
    FileKeychain keychain(folder);
    ASSERT_EQ(keychain.addItem(item("svc", "acct", {1, 2, 3})), errSecSuccess);
    EXPECT_EQ(modeOf(folder), 0700u);
    const std::string path = keychain.pathFor(item("svc", "acct"));
    EXPECT_EQ(modeOf(path), 0600u);

    // A second object over the same folder knows nothing of the first one's memory, so its answer
    // has to come from the file.
    FileKeychain later(folder);
    std::optional<Json> data;
    ASSERT_EQ(later.copyMatching(query("svc", "acct"), &data), errSecSuccess);
    EXPECT_EQ(data, Json::binary({1, 2, 3}));
    EXPECT_EQ(later.items().at(0)[kSecAttrAccessible], kSecAttrAccessibleAfterFirstUnlock);
}

TEST_F(FileKeychainTest, AnyServiceAndAccountStayInsideTheFolderAndApart) {
    // Neighbouring pairs collide under simple naming schemes: "a/b" with "c" and "a" with "b/c"
    // both join to a/b/c, the underscore pairs both give a_b_c, and "a%2Fb" is what escaping "a/b"
    // would produce. The two long services differ only in their account, so a shortened name must
    // still tell them apart.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../../escape", "acct"},
        {"a/b", "c"},
        {"a", "b/c"},
        {"a_b", "c"},
        {"a", "b_c"},
        {"", ""},
        {".", ".."},
        {"a%2Fb", "c"},
        {std::string(600, 'x'), "1"},
        {std::string(600, 'x'), "2"},
        {"服务", "账号"},
    };
    FileKeychain keychain(folder);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        // The data is the pair's index, so a lookup that lands on another pair's item returns the
        // wrong byte. All the adds come before the first read, so an overwritten item would show
        // as well.
        ASSERT_EQ(keychain.addItem(item(names[i].first, names[i].second, {uint8_t(i)})), errSecSuccess);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        std::optional<Json> data;
        ASSERT_EQ(keychain.copyMatching(query(names[i].first, names[i].second), &data), errSecSuccess);
        EXPECT_EQ(data, Json::binary({uint8_t(i)}));
    }
    size_t files = 0;
    // The walk starts at root rather than at folder, otherwise a file that escaped would go
    // unseen.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            ++files;
            EXPECT_EQ(e.path().parent_path().string(), folder);
            EXPECT_LT(e.path().filename().string().size(), 200u);
        }
    }
    // One file for each pair: two pairs sharing a file would lower the count, and a temporary file
    // left behind would raise it.
    EXPECT_EQ(files, names.size());
    // The s suffix keeps the text after the NUL. As a plain literal it would end at "nul" and be
    // an ordinary service name.
    EXPECT_EQ(keychain.addItem(item("nul\0in"s, "x")), errSecParam);
}

TEST_F(FileKeychainTest, AddDeleteAndCopyFollowTheKeychainRules) {
    FileKeychain keychain(folder);
    std::optional<Json> data;
    EXPECT_EQ(keychain.copyMatching(query("svc", "acct"), &data), errSecItemNotFound);
    EXPECT_EQ(keychain.deleteItems(query("svc", "acct")), errSecItemNotFound);
    EXPECT_EQ(keychain.addItem(item("svc", "acct")), errSecSuccess);
    // The service and account alone make it a duplicate.
    EXPECT_EQ(keychain.addItem(item("svc", "acct")), errSecDuplicateItem);
    EXPECT_EQ(keychain.addItem(Json{{kSecAttrService, "svc"}}), errSecParam);  // no class
    EXPECT_EQ(keychain.addItem(item("svc", "other", {7})), errSecSuccess);

    // An attribute left out of the query matches any value.
    Json byService{{kSecClass, kSecClassGenericPassword}, {kSecAttrService, "svc"}, {kSecReturnData, true}};
    EXPECT_EQ(keychain.copyMatching(byService, &data), errSecSuccess);
    // Both "acct" and "other" match here, and one call has to delete them both for the list below
    // to be empty.
    EXPECT_EQ(keychain.deleteItems(byService), errSecSuccess);
    EXPECT_TRUE(keychain.items().empty());

    // Before the first unlock nothing can be added or read.
    ASSERT_EQ(keychain.addItem(item("svc", "acct")), errSecSuccess);
    keychain.setLocked(true);
    // A new account, so the refusal comes from the lock and cannot be a duplicate.
    EXPECT_EQ(keychain.addItem(item("svc", "new")), errSecInteractionNotAllowed);
    EXPECT_EQ(keychain.copyMatching(query("svc", "acct"), &data), errSecInteractionNotAllowed);
    // data still held bytes from the lookup by service, so a failed copy must clear its output.
    EXPECT_FALSE(data.has_value());

    const auto calls = keychain.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().operation, "copy");
    EXPECT_EQ(calls.back().status, errSecInteractionNotAllowed);
    // Entry 2 is the first successful add, after the copy and the delete that found nothing.
    // Adding a keychain call before it shifts this index.
    EXPECT_FALSE(calls[2].attributes.contains(kSecValueData));  // the journal leaves the data out
}

// Finds the copies set aside by the marker in their names. It looks only directly in the folder,
// which has to exist, since the iterator throws otherwise.
std::vector<std::string> damagedCopies(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().find(".item.damaged-") != std::string::npos) out.push_back(e.path());
    }
    return out;
}

TEST_F(FileKeychainTest, DamagedItemIsMovedAsideWithItsWholeEntriesKept) {
    const std::string bytes = *writeBinaryPropertyList(item("svc", "acct", {1, 2, 3}));
    // In a binary property list 0x43 marks data of three bytes, so this finds where the stored 1,
    // 2, 3 begins.
    const size_t dataAt = bytes.find("\x43\x01\x02\x03");
    ASSERT_NE(dataAt, std::string::npos);
    struct Case {
        const char* label;
        std::string bytes;
        OSStatus copied;
        std::optional<Json> data;
    };
    // The trailer is 32 bytes, so cutting 20 leaves every entry whole and the data comes back
    // complete. Cutting at dataAt + 2 keeps the marker and one byte of three, so the data entry is
    // dropped and the item is found with empty data. The garbage has a valid start but no entry to
    // keep, so no item is found.
    const Case cases[] = {
        {"trailer cut off", bytes.substr(0, bytes.size() - 20), errSecSuccess, Json::binary({1, 2, 3})},
        {"cut inside the data", bytes.substr(0, dataAt + 2), errSecSuccess, Json::binary({})},
        {"garbage", "bplist00garbage", errSecItemNotFound, std::nullopt},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        // Each case starts from nothing, because the checks below expect exactly one copy set
        // aside.
        fs::remove_all(root);
        FileKeychain keychain(folder);
        const std::string path = keychain.pathFor(item("svc", "acct"));
        ASSERT_TRUE(makeFolders(folder, 0700) && writeFileAtomically(path, tc.bytes, 0600));
        test::ConsoleCapture console;

        std::optional<Json> data;
        EXPECT_EQ(keychain.copyMatching(query("svc", "acct"), &data), tc.copied);
        EXPECT_EQ(data, tc.data);
        auto aside = damagedCopies(folder);
        ASSERT_EQ(aside.size(), 1u);
        // The copy set aside keeps the damaged bytes unchanged, including those that could not be
        // read as entries.
        EXPECT_EQ(readWholeFile(aside[0]), tc.bytes);
        EXPECT_TRUE(console.contains("Moved the damaged file"));
        EXPECT_TRUE(console.contains(tc.copied == errSecSuccess
                                         ? "whole entries of the damaged keychain item"
                                         : "Kept nothing of the damaged keychain item"));
        if (tc.copied == errSecSuccess) {
            auto rewritten = readPropertyListFile(path);
            ASSERT_TRUE(rewritten);
            EXPECT_EQ(rewritten->value(kSecAttrAccount, ""), "acct");
            EXPECT_EQ(modeOf(path), 0600u);
        }
        // Replacing the item works as it would over a sound one.
        EXPECT_EQ(keychain.deleteItems(query("svc", "acct")),
                  tc.copied == errSecSuccess ? errSecSuccess : errSecItemNotFound);
        EXPECT_EQ(keychain.addItem(item("svc", "acct", {9})), errSecSuccess);
        EXPECT_EQ(keychain.copyMatching(query("svc", "acct"), &data), errSecSuccess);
        EXPECT_EQ(data, Json::binary({9}));
        // Still one: deleting and adding the item neither removes the copy nor makes another.
        EXPECT_EQ(damagedCopies(folder).size(), 1u);
    }
}

TEST_F(FileKeychainTest, UnreadableItemIsNeverWrittenOverAndLeftoversGo) {
    FileKeychain keychain(folder);
    const std::string path = keychain.pathFor(item("svc", "acct"));
    // A folder in the item's place reads as unreadable, as a file without permission does.
    ASSERT_TRUE(makeFolders(path) && writeFileAtomically(path + "/inside", "kept"));
    // Planted after the keychain was constructed, so it has to be one of the calls below that
    // clears it away.
    ASSERT_TRUE(writeFileAtomically(folder + "/" + std::string(kAtomicTempPrefix) + "x1y2z3", "leftover"));

    std::optional<Json> data;
    // An I/O error rather than "not found", so a caller cannot take an unreadable item for a
    // missing one and create a replacement.
    EXPECT_EQ(keychain.copyMatching(query("svc", "acct"), &data), errSecIO);
    EXPECT_EQ(keychain.deleteItems(query("svc", "acct")), errSecIO);
    EXPECT_EQ(keychain.addItem(item("svc", "acct")), errSecIO);
    EXPECT_EQ(readWholeFile(path + "/inside"), "kept");
    // Unreadable is not the same as damaged, so nothing is moved aside.
    EXPECT_TRUE(damagedCopies(folder).empty());
    EXPECT_FALSE(fs::exists(folder + "/" + std::string(kAtomicTempPrefix) + "x1y2z3"));
}

TEST(KeyedArchive, RootValuesRoundTripUnderTheAllowedClasses) {
    using C = ArchivedClass;
    // ok tells whether reading succeeds. Archiving succeeds in every case, since the allowed
    // classes apply only on the way back.
    struct Case {
        const char* name;
        Json value;
        std::set<ArchivedClass> allowed;
        bool ok;
    };
    // The allowed classes hold at every depth: the array with 1 in it is refused although arrays
    // and texts are both allowed.
    const Case cases[] = {
        {"text", "abc", {C::Text}, true},
        {"nested arrays of texts", Json::array({"a", Json::array({"b"})}), {C::Text, C::Array}, true},
        {"array not allowed", Json::array({"a"}), {C::Text}, false},
        {"number inside an array", Json::array({"a", 1}), {C::Text, C::Array}, false},
        {"dictionary", Json{{"k", "v"}}, {C::Text, C::Dictionary}, true},
        {"data", Json::binary({1, 2}), {C::Data}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = NSKeyedArchiver::archivedDataWithRootObject(c.value, true, nullptr);
        ASSERT_TRUE(archive.has_value());
        std::string error;
        auto back = NSKeyedUnarchiver::unarchivedObjectOfClasses(c.allowed, *archive, &error);
        EXPECT_EQ(back.has_value(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(*back, c.value);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    auto archive = NSKeyedArchiver::archivedDataWithRootObject("abc", true, nullptr);
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(parsePropertyList(std::string(archive->begin(), archive->end())),
              Json::parse(R"({"$archiver": "NSKeyedArchiver", "$version": 100000, "root": "abc"})"));

    std::string error;
    // A null has no property list form, so a single one inside an array fails the whole archive.
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(Json::array({nullptr}), true, &error));
    EXPECT_FALSE(error.empty());
}

TEST(KeyedArchive, DamagedArchivesAreRefusedNotACrash) {
    std::string withNul = *writeBinaryPropertyList(
        Json{{"$archiver", "NSKeyedArchiver"}, {"$version", 100000}, {"root", "abc"}});
    // Swaps the marked three-character text for one of the same length, so the offsets in the file
    // stay right and only the NUL is wrong. The literals are split because a, b and c are hex
    // digits and would otherwise be read as part of the \x escape.
    withNul.replace(withNul.find("\x53"
                                 "abc"),
                    4,
                    "\x53"
                    "a\0c"s);
    std::string deep = "<plist><dict><key>$archiver</key><string>NSKeyedArchiver</string><key>root</key>";
    // Deep enough to exhaust the stack of a parser that recurses without a limit.
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    deep += "</dict></plist>";
    for (const std::string& bytes : {withNul, deep, withNul.substr(0, withNul.size() / 2)}) {
        std::string error;
        EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObjectOfClasses(
            {ArchivedClass::Text, ArchivedClass::Array}, std::vector<uint8_t>(bytes.begin(), bytes.end()),
            &error));
        // Texts and arrays are allowed above, so the message shows that the bytes themselves were
        // refused and not a class.
        EXPECT_EQ(error, "the data is not a keyed archive");
    }
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(FileKeychainTest, AnItemAFullDiskKeptInMemoryIsFoundAndWrittenOnceThereIsSpace) {
    FileKeychain keychain(folder);
    const Json uuid = item("svc", "uuid", {1, 2, 3});
    const std::string path = keychain.pathFor(uuid);
    // The hook returns an errno for a path, and 0 lets the write go ahead, so only this item's
    // file meets the full disk.
    setWriteFaultForTesting([path](const std::string& p) { return p == path ? ENOSPC : 0; });
    // Success although nothing reached the disk: the item is held in memory, and lookups and the
    // duplicate check below have to count it.
    EXPECT_EQ(keychain.addItem(uuid), errSecSuccess);
    EXPECT_FALSE(fs::exists(path));
    std::optional<Json> data;
    EXPECT_EQ(keychain.copyMatching(query("svc", "uuid"), &data), errSecSuccess);
    EXPECT_EQ(data, Json::binary({1, 2, 3})) << "the same identity for the rest of the run";
    EXPECT_EQ(keychain.addItem(uuid), errSecDuplicateItem);
    EXPECT_FALSE(keychain.writeWaiting());

    setWriteFaultForTesting(nullptr);
    // No keychain call comes between this and the file check, so it is the clock that drives the
    // retry.
    test::clock().advance(FileKeychain::kRetryDelay);
    EXPECT_TRUE(fs::exists(path));
    data.reset();
    // A new object has no memory of the item, so this reads what the retry wrote.
    EXPECT_EQ(FileKeychain(folder).copyMatching(query("svc", "uuid"), &data), errSecSuccess);
    EXPECT_EQ(data, Json::binary({1, 2, 3}));
}

}  // namespace
}  // namespace kivo

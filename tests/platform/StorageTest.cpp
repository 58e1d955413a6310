/*
 * Exercises the storage layer from the file up: atomic writes and reads, property lists in XML and
 * binary form, the defaults store that keeps its values in such a list, and resource lookup in the
 * bundle. Most tests act through the public calls and then look at the disk itself, by listing the
 * folder, reading the bytes back or opening a second store on the same path. Faults are staged
 * through process-wide hooks, so a test that sets one has to clear it before it ends. The binary
 * lists that no writer would produce are put together byte by byte by the helpers at the top.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Sorted because a directory is listed in no particular order, and the callers compare the result
// with a fixed list. Temporary files show up here too, which is how the tests notice one left
// behind.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the bytes from the last to the first while v is shifted down: 15 becomes seven zero bytes
// and then 0x0F.
std::string bigEndian64(uint64_t v) {
    std::string s(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8) s[i] = static_cast<char>(v & 0xff);
    return s;
}

// A binary list from its objects' bytes (object 0 is the top), references four bytes wide.
std::string binaryList(const std::vector<std::string>& objects) {
    // The table gets each object's offset just before the object is appended, so the first entry
    // is 8, the length of the header. substr(4) keeps the low four bytes of the eight.
    std::string out = "bplist00", table;
    for (const auto& o : objects) {
        table += bigEndian64(out.size()).substr(4);
        out += o;
    }
    const uint64_t tableOffset = out.size();
    // The 32-byte trailer: six zero bytes, the width of an offset and of a reference (4 and 4),
    // the number of objects, the index of the top object (0) and where the table starts.
    return out + table + std::string(6, '\0') + "\x04\x04" + bigEndian64(objects.size()) + bigEndian64(0) +
           bigEndian64(tableOffset);
}
// Four bytes, to match the reference width that binaryList puts into its trailer.
std::string ref(uint32_t index) {
    return bigEndian64(index).substr(4);
}
// Arrays nested depth deep, each holding the next, the innermost empty.
std::string nestedBinary(uint32_t depth) {
    std::vector<std::string> objects;
    // A1 is an array of one item and A0 an empty one, so depth 3 gives A1→1, A1→2, A0. Writing i +
    // 1 < depth rather than i < depth - 1 keeps depth 0 from wrapping round; it gives the single
    // empty array.
    for (uint32_t i = 0; i + 1 < depth; ++i) objects.push_back("\xA1" + ref(i + 1));
    objects.push_back("\xA0");
    return binaryList(objects);
}
// Each level adds 15 characters, 7 to open and 8 to close, after the 7 of "<plist>". A salvage
// test below cuts the arrays out by these lengths.
std::string nestedXml(size_t depth) {
    std::string s = "<plist>";
    for (size_t i = 0; i < depth; ++i) s += "<array>";
    for (size_t i = 0; i < depth; ++i) s += "</array>";
    return s + "</plist>";
}

// A fresh folder per test, so tests sharing one process do not see each other's files.
class StorageTest : public ::testing::Test {
protected:
    // The suite name is the one written in TEST_F, so the aliases of this class get folders of
    // their own. A fatal failure here keeps the test body from running.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = test::homeDir() + "/" + info->test_suite_name() + "." + info->name();
        ASSERT_TRUE(makeFolders(folder));
    }
    std::string folder;
};

using UserDefaultsTest = StorageTest;

TEST_F(UserDefaultsTest, TypedReadsConvertAndMissingKeysReadAsDefaults) {
    UserDefaults defaults(folder + "/d.plist");
    defaults.setBool(true, "bool");
    defaults.setInteger(42, "int");
    defaults.setInteger(-7, "negative");
    defaults.setObject(Json(2.5), "real");
    defaults.setObject(Json(1e300), "hugeReal");
    defaults.setString("hello", "text");
    defaults.setString("12", "intText");
    defaults.setString("3.75", "realText");
    defaults.setString("YES", "yes");
    defaults.setString("", "empty");
    defaults.setObject(Json::array({1}), "array");

    struct Case {
        const char* key;
        bool wantBool;
        int64_t wantInt;
        double wantDouble;
    };
    // Reading as an integer cuts the fraction off (2.5 gives 2, "3.75" gives 3) and holds 1e300 at
    // the largest int64. "YES" is true as a bool yet 0 as a number, and an array reads as the
    // default of every typed getter.
    const Case cases[] = {
        {"missing", false, 0, 0.0},  {"bool", true, 1, 1.0},
        {"int", true, 42, 42.0},     {"negative", true, -7, -7.0},
        {"real", true, 2, 2.5},      {"hugeReal", true, std::numeric_limits<int64_t>::max(), 1e300},
        {"text", false, 0, 0.0},     {"intText", true, 12, 12.0},
        {"realText", true, 3, 3.75}, {"yes", true, 0, 0.0},
        {"empty", false, 0, 0.0},    {"array", false, 0, 0.0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.key);
        EXPECT_EQ(defaults.boolForKey(tc.key), tc.wantBool);
        EXPECT_EQ(defaults.integerForKey(tc.key), tc.wantInt);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(tc.key), tc.wantDouble);
    }

    EXPECT_EQ(defaults.stringForKey("missing"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("empty"), "") << "the empty text is not nothing";
    EXPECT_EQ(defaults.stringForKey("text"), "hello");
    EXPECT_EQ(defaults.stringForKey("int"), "42");
    EXPECT_EQ(defaults.objectForKey("missing"), std::nullopt);
    EXPECT_EQ(defaults.objectForKey("array"), Json::array({1}));
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, ValuesSurviveInARealPropertyListFile) {
    const std::string path = folder + "/d.plist";
    const Json nested = {{"list", {1, "two", 3.5}}, {"flag", false}};
    {
        // The inner scope ends this store before the file is read. synchronize is not called, so
        // the changes have to reach the disk without it.
        UserDefaults defaults(path);
        defaults.setInteger(5, "argc");
        defaults.setString("0x7ffd1234", "argv");
        defaults.setObject(nested, "nested");
        defaults.setBool(true, "gone");
        defaults.removeObjectForKey("gone");
        defaults.setInteger(1, "nulled");
        defaults.setObject(Json(), "nulled");  // the null value removes the key
    }
    // Neither "gone" nor "nulled" is in the list: both had a value first, so their absence shows
    // that removal reaches the file as well.
    const Json want = {{"argc", 5}, {"argv", "0x7ffd1234"}, {"nested", nested}};
    EXPECT_EQ(readPropertyListFile(path), want);

    UserDefaults reopened(path);
    EXPECT_EQ(reopened.integerForKey("argc"), 5);
    EXPECT_EQ(reopened.stringForKey("argv"), "0x7ffd1234");
    EXPECT_EQ(reopened.objectForKey("nested"), nested);
    EXPECT_EQ(reopened.objectForKey("gone"), std::nullopt);
    EXPECT_EQ(reopened.objectForKey("nulled"), std::nullopt);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"d.plist"});
}

// Each thread writes keys of its own, so no write may be lost: 4 × 25 makes 100 entries. The value
// t * 1000 + k tells which thread and step wrote it, as in k3_24 = 3024. The read inside the loop
// runs against the other threads' writes.
TEST_F(UserDefaultsTest, ConcurrentWritesLeaveOneValidFileWithEveryKey) {
    const std::string path = folder + "/d.plist";
    UserDefaults defaults(path);
    constexpr int kThreads = 4, kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                defaults.setInteger(t * 1000 + k, "k" + std::to_string(t) + "_" + std::to_string(k));
                (void)defaults.integerForKey("k0_0");
            }
        });
    }
    for (auto& t : threads) t.join();

    auto onDisk = readPropertyListFile(path);
    ASSERT_TRUE(onDisk && onDisk->is_object());
    EXPECT_EQ(onDisk->size(), size_t(kThreads * kKeys));
    EXPECT_EQ((*onDisk)["k3_24"], 3024);
    EXPECT_EQ(UserDefaults(path).integerForKey("k2_7"), 2007);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"d.plist"}) << "no temporary files left";
}

TEST_F(UserDefaultsTest, FailedWriteIsReportedAndTheValueStillReads) {
    // The store does not create the missing folder, so the write behind setInteger fails. The
    // value is still served from memory, and synchronize is where the caller learns of the
    // failure.
    UserDefaults defaults(folder + "/no-such-folder/d.plist");
    defaults.setInteger(3, "n");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(defaults.integerForKey("n"), 3);
}

TEST_F(UserDefaultsTest, WhatAFullDiskKeptInMemoryIsWrittenOnceThereIsSpace) {
    const std::string path = folder + "/d.plist";
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> retry;
    };
    // Each way of retrying must bring "n" to the disk. Setting the same value again counts too:
    // equal to what memory holds is no reason to skip while the file lacks it.
    const Case cases[] = {
        {"next change", [](UserDefaults& d) { d.setInteger(1, "other"); }},
        {"the same value again", [](UserDefaults& d) { d.setInteger(3, "n"); }},
        {"retry timer", [](UserDefaults&) { test::clock().advance(UserDefaults::kRetryDelay); }},
        {"synchronize", [](UserDefaults& d) { EXPECT_TRUE(d.synchronize()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before has to go, or the check that a failed write leaves no file
        // would find the old one.
        fs::remove(path);
        UserDefaults defaults(path);
        // The hook returns the error a write should fail with, or 0 to let it through. Only this
        // store's file is hit.
        setWriteFaultForTesting([path](const std::string& p) { return p == path ? ENOSPC : 0; });
        defaults.setInteger(3, "n");
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(fs::exists(path));
        setWriteFaultForTesting(nullptr);
        c.retry(defaults);
        // A second store on the same path reads what is on disk, not what the first one remembers.
        EXPECT_EQ(UserDefaults(path).integerForKey("n"), 3);
    }
}

TEST_F(UserDefaultsTest, AValueTheFileHoldsAlreadyIsNotWrittenAgain) {
    const std::string path = folder + "/d.plist";
    const Json nested = {{"list", {1, "a"}}, {"flag", true}};
    UserDefaults defaults(path);
    defaults.setInteger(1, "n");
    defaults.setObject(nested, "nested");
    int writes = 0;
    // The hook serves as a counter: it returns 0, so the writes go through, and it counts those to
    // this path alone. It is set after the first two values are stored, so they are not counted.
    setWriteFaultForTesting([&writes, path](const std::string& p) {
        writes += p == path;
        return 0;
    });
    struct Case {
        const char* name;
        std::function<void()> change;
        int wantWrites;
    };
    // The rows run in order on one store and build on each other. The reordering row uses 1.0
    // because the row above has just stored 1.0, so the order of the entries is the one thing that
    // differs.
    const Case cases[] = {
        {"the same integer", [&] { defaults.setInteger(1, "n"); }, 0},
        {"the same dictionary", [&] { defaults.setObject(nested, "nested"); }, 0},
        {"removing an absent key", [&] { defaults.removeObjectForKey("none"); }, 0},
        {"null for an absent key", [&] { defaults.setObject(Json(), "none"); }, 0},
        // Equal by value, but the file would hold another kind.
        {"a real of the same value", [&] { defaults.setObject(Json(1.0), "n"); }, 1},
        {"a list item of another kind",
         [&] {
             defaults.setObject(Json{{"list", {1.0, "a"}}, {"flag", true}}, "nested");
         },
         1},
        {"the entries in another order",
         [&] {
             defaults.setObject(Json{{"flag", true}, {"list", {1.0, "a"}}}, "nested");
         },
         1},
        {"removing a key", [&] { defaults.removeObjectForKey("n"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writes = 0;
        c.change();
        EXPECT_EQ(writes, c.wantWrites);
    }
    setWriteFaultForTesting(nullptr);
    // "n" was removed by the last row, and "nested" is left as the reordering row wrote it, with
    // the flag first.
    EXPECT_EQ(readPropertyListFile(path), (Json{{"nested", {{"flag", true}, {"list", {1.0, "a"}}}}}));
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveUnderPreferences) {
    EXPECT_EQ(fs::path(UserDefaults::standardUserDefaults().path()).parent_path(),
              fs::path(test::homeDir()) / "Library" / "Preferences");
}

// Returns full paths, sorted through entriesOf. The prefix includes ".damaged-", so the live file
// of the same name is not among them.
std::vector<std::string> damagedCopies(const std::string& folder, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : entriesOf(folder)) {
        if (e.starts_with(name + ".damaged-")) out.push_back(folder + "/" + e);
    }
    return out;
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideWithItsWholeEntriesKept) {
    // "cut" is the value of the last entry, and the first row ends the text one letter into it.
    // The two entries before it are complete and have to be recovered.
    const std::string xml = *writeXmlPropertyList(Json{{"uid", "u-1"}, {"deviceId", "d-1"}, {"last", "cut"}});
    struct Case {
        const char* label;
        std::string bytes;
        Json kept;
    };
    // The s suffix keeps the NUL inside the text; a plain literal turned into a string would end
    // at it.
    const std::vector<Case> cases = {
        {"cut inside the last entry", xml.substr(0, xml.find("cut") + 1),
         Json{{"uid", "u-1"}, {"deviceId", "d-1"}}},
        {"a NUL in a text",
         "<plist><dict><key>uid</key><string>u-1</string><key>bad</key><string>\0</string></dict></plist>"s,
         Json{{"uid", "u-1"}}},
        {"nested 100000 deep", nestedBinary(100000), Json::object()},
        {"not a dictionary", *writeXmlPropertyList(Json::array({"uid"})), Json::object()},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        // The distance from the first case is its index, so every case works in a folder of its
        // own and finds no damaged copy of another. This relies on the loop going by reference
        // over a vector.
        const std::string sub = folder + "/" + std::to_string(&tc - cases.data());
        ASSERT_TRUE(makeFolders(sub));
        const std::string path = sub + "/d.plist";
        ASSERT_TRUE(writeFileAtomically(path, tc.bytes));
        // Set up before the store, because the messages are written while the store deals with the
        // file.
        test::ConsoleCapture console;
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.stringForKey("uid"),
                  tc.kept.contains("uid") ? std::optional<std::string>("u-1") : std::nullopt);
        EXPECT_EQ(defaults.stringForKey("deviceId"),
                  tc.kept.contains("deviceId") ? std::optional<std::string>("d-1") : std::nullopt);

        auto aside = damagedCopies(sub, "d.plist");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readWholeFile(aside[0]), tc.bytes) << "the damaged file is kept as it was";
        EXPECT_TRUE(console.contains("Moved the damaged file " + path));
        EXPECT_TRUE(console.contains("Kept " + std::to_string(tc.kept.size()) + " whole entries"));
        // What was kept is on disk at once, so a kill now loses nothing more.
        if (!tc.kept.empty()) {
            EXPECT_EQ(readPropertyListFile(path), tc.kept);
        }
        // The next change has to be added to what was recovered, not replace it. It must not make
        // a second damaged copy either, as the file at the path is readable again.
        defaults.setInteger(1, "next");
        Json want = tc.kept;
        want["next"] = 1;
        EXPECT_EQ(readPropertyListFile(path), want);
        EXPECT_EQ(damagedCopies(sub, "d.plist").size(), 1u);
    }
}

TEST_F(UserDefaultsTest, UnreadableFileIsNeverWrittenOverAndLeftoversGo) {
    // A folder in the file's place reads as unreadable, as a file without permission does.
    const std::string path = folder + "/d.plist";
    ASSERT_TRUE(makeFolders(path));
    ASSERT_TRUE(writeFileAtomically(path + "/inside", "kept"));
    // The six letters and digits after the prefix make this a name the clean-up recognises as a
    // leftover.
    ASSERT_TRUE(writeFileAtomically(folder + "/" + std::string(kAtomicTempPrefix) + "a1b2c3", "leftover"));
    {
        test::ConsoleCapture console;
        UserDefaults defaults(path);
        defaults.setInteger(3, "n");
        EXPECT_EQ(defaults.integerForKey("n"), 3) << "changes live in memory";
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_TRUE(console.contains("cannot be read"));
    }
    // Had the store moved the folder aside or put a file in its place, this path would be gone.
    EXPECT_EQ(readWholeFile(path + "/inside"), "kept");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"d.plist"}) << "not moved aside, leftover removed";
}

TEST(PropertyListTest, RoundTripsNestedValuesThroughXmlAndBinary) {
    // The values sit at the edges of the formats: both ends of int64, empty containers and an
    // empty text, markup characters in a key and in a value, and text beyond ASCII. The smallest
    // int64 is written as a subtraction because its digits alone do not fit the signed type.
    const Json value = {
        {"dict", {{"inner", {{"deep", "yes"}}}, {"empty", Json::object()}}},
        {"array", {1, -2, "three", Json::array()}},
        {"negative", -9223372036854775807LL - 1},
        {"max", 9223372036854775807LL},
        {"real", 0.1},
        {"wholeReal", 3.0},
        {"true", true},
        {"false", false},
        {"text", "<&> \"quoted\""},
        {"unicode", "参数格式有误 ✓ Ünï"},
        {"<key&>", ""},
    };
    struct Case {
        const char* label;
        std::function<std::optional<std::string>(const Json&)> write;
    };
    const Case cases[] = {{"xml", writeXmlPropertyList}, {"binary", writeBinaryPropertyList}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        auto bytes = tc.write(value);
        ASSERT_TRUE(bytes);
        auto back = parsePropertyList(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, value);
        // Equality lets 3 equal 3.0; the kinds must survive too.
        EXPECT_TRUE((*back)["wholeReal"].is_number_float());
        // Comparing the printed digits shows that the number came back exactly and as a negative
        // integer, not rounded into a real.
        EXPECT_EQ((*back)["negative"].dump(), "-9223372036854775808");
        EXPECT_TRUE((*back)["false"].is_boolean());
    }
}

// In the binary list written out below, the dictionary starts at 8, the key at 11 (0x0B) and the
// integer at 13 (0x0D). These three offsets form the table at 15, and offsets and references are
// one byte wide each. The key literal is split after \x51 because the letter a would otherwise be
// read as another hex digit.
TEST(PropertyListTest, ParsesBinaryAndXmlAndRefusesGarbage) {
    // {"a": 1} written out by hand: dict, key, integer, offset table, trailer.
    std::string binary = std::string(
                             "bplist00\xD1\x01\x02\x51"
                             "a\x10\x01\x08\x0B\x0D",
                             18) +
                         std::string(6, '\0') + "\x01\x01" + bigEndian64(3) + bigEndian64(0) +
                         bigEndian64(15);
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<Json> want;
    };
    // The truncated row keeps the 18 bytes of objects and table and 2 of the 32 trailer bytes.
    // AQID is base64 for the bytes 1, 2, 3. A date becomes seconds since 1970: the start of 2001
    // is 978307200, and ten seconds more give 978307210.
    const std::vector<Case> cases = {
        {"binary", binary, Json{{"a", 1}}},
        {"truncated binary", binary.substr(0, 20), std::nullopt},
        {"xml data and date",
         "<plist><dict><key>d</key><data>AQID</data><key>t</key><date>2001-01-01T00:00:10Z</date></dict></"
         "plist>",
         Json{{"d", Json::binary({1, 2, 3})}, {"t", 978307210.0}}},
        {"xml negative integer", "<plist><integer>-3</integer></plist>", Json(-3)},
        {"unclosed xml", "<plist><dict><key>a</key>", std::nullopt},
        {"garbage", "hello", std::nullopt},
        {"json", "{\"a\":1}", std::nullopt},
        {"nul bytes", std::string("\0\0\0", 3), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        EXPECT_EQ(parsePropertyList(tc.bytes), tc.want);
    }
    EXPECT_EQ(readPropertyListFile(test::homeDir() + "/none.plist"), std::nullopt);
    EXPECT_EQ(readPropertyListFile(test::homeDir()), std::nullopt) << "a folder";
}

TEST(PropertyListTest, NulTextsDeepNestingAndCyclesAreUnreadableNotACrash) {
    struct Case {
        const char* label;
        std::string bytes;
        bool readable;
    };
    // 512 levels are the most that is accepted, checked from both sides in the binary form with
    // 512 and 513. The 100000-deep rows are there for a reader that recurses, which would run out
    // of stack. In the last two rows, ref(0) points the array at itself and ref(7) names an object
    // the list does not have.
    const std::vector<Case> cases = {
        {"xml text with a NUL", "<plist><dict><key>a</key><string>\0</string></dict></plist>"s, false},
        {"xml key with a NUL", "<plist><dict><key>a\0b</key><string>x</string></dict></plist>"s, false},
        {"xml NUL as a character reference", "<plist><string>a&#0;b</string></plist>", false},
        {"binary ascii text with a NUL",
         binaryList({"\xD1"s + ref(1) + ref(2),
                     "\x51"
                     "a",
                     "\x53"
                     "x\0y"s}),
         false},
        {"binary utf-16 key with a NUL", binaryList({"\xD1"s + ref(1) + ref(2), "\x61\0\0"s, "\x10\x01"}),
         false},
        {"binary without NULs",
         binaryList({"\xD1"s + ref(1) + ref(2), "\x61\0k"s,
                     "\x52"
                     "ok"}),
         true},
        {"binary 512 deep", nestedBinary(512), true},
        {"binary 513 deep", nestedBinary(513), false},
        {"binary 100000 deep", nestedBinary(100000), false},
        {"xml 512 deep", nestedXml(512), true},
        {"xml 100000 deep", nestedXml(100000), false},
        {"binary array holding itself", binaryList({"\xA1"s + ref(0)}), false},
        {"binary reference past the last object", binaryList({"\xA1"s + ref(7)}), false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        EXPECT_EQ(parsePropertyList(tc.bytes).has_value(), tc.readable);
    }
    // Readable alone could hide a wrong value, so the UTF-16 key and the ASCII text are compared
    // as well.
    EXPECT_EQ(parsePropertyList(binaryList({"\xD1"s + ref(1) + ref(2), "\x61\0k"s,
                                            "\x52"
                                            "ok"})),
              (Json{{"k", "ok"}}));
    // One text referred to by many entries is fine; containers each holding the next one twice would
    // make libplist build 2^200 values.
    std::vector<std::string> sharedText = {"\xAF\x11\x03\xE8"s};
    // AF says that the item count follows as an integer: 11 announces two bytes, and 03 E8 is
    // 1000. The thousand references that come next all name object 1, the text "t".
    for (uint32_t i = 0; i < 1000; ++i) sharedText[0] += ref(1);
    sharedText.push_back(
        "\x51"
        "t");
    auto many = parsePropertyList(binaryList(sharedText));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 1000u);
    std::vector<std::string> doubling;
    // Objects 0 to 199 each hold the next one twice, and object 200 is a plain integer. The list
    // is small, with 201 objects and no cycle, so neither its size nor a check for loops would
    // refuse it.
    for (uint32_t i = 0; i < 200; ++i) doubling.push_back("\xA2"s + ref(i + 1) + ref(i + 1));
    doubling.push_back("\x10\x01");
    EXPECT_FALSE(parsePropertyList(binaryList(doubling)));
}

TEST(PropertyListTest, LargeDictionariesReadInOrderAndARepeatedKeyTakesTheLastValue) {
    Json big = Json::object();
    // The keys go in from k19999 down to k0. A reader that sorted them, or read them backwards,
    // would not begin with k19999.
    for (int i = 0; i < 20000; ++i) big["k" + std::to_string(19999 - i)] = i;
    auto back = parsePropertyList(*writeBinaryPropertyList(big));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
    EXPECT_EQ(back->begin().key(), "k19999") << "the writer's order is kept";

    // D3 is a dictionary of three entries, with all key references before the value references.
    // Keys 1, 2, 1 and values 3, 4, 5 read as a=1, b=2, a=3. The repeated key keeps its first
    // place and takes the last value, hence a before b.
    auto repeated =
        parsePropertyList(binaryList({"\xD3"s + ref(1) + ref(2) + ref(1) + ref(3) + ref(4) + ref(5),
                                      "\x51"
                                      "a",
                                      "\x51"
                                      "b",
                                      "\x10\x01", "\x10\x02", "\x10\x03"}));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->dump(), R"({"a":3,"b":2})");
}

TEST(PropertyListTest, SalvageKeepsTheWholeEntriesBeforeACut) {
    const Json value = {{"deviceId", "d-1"},
                        {"nested", {{"list", {1, 2, {{"x", "y"}}}}, {"flag", true}}},
                        {"data", Json::binary({1, 2, 3})},
                        {"last", 2.5}};
    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::string xml = *writeXmlPropertyList(value), binary = *writeBinaryPropertyList(value);
    const Case cases[] = {{"xml", xml}, {"binary", binary}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        EXPECT_EQ(salvagePropertyList(tc.bytes), value) << "an intact list comes back whole";
        // Counts the entries recovered from the cut before. A longer cut holds all the bytes of a
        // shorter one, so the count may grow but not shrink.
        size_t previous = 0;
        // Tries a cut at each byte, from the empty text to the list without its last byte.
        for (size_t cut = 0; cut < tc.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            auto kept = salvagePropertyList(std::string_view(tc.bytes).substr(0, cut));
            if (!kept) {
                EXPECT_EQ(previous, 0u) << "once an entry is recovered, longer cuts keep it";
                continue;
            }
            // What comes back is a leading run of the entries, each whole.
            ASSERT_TRUE(kept->is_object());
            // Has to stop the test when it fails: the loop below moves want along with it and
            // would otherwise run past the end of value.
            ASSERT_LE(kept->size(), value.size());
            EXPECT_GE(kept->size(), previous);
            auto want = value.begin();
            for (auto it = kept->begin(); it != kept->end(); ++it, ++want) {
                EXPECT_EQ(it.key(), want.key());
                EXPECT_EQ(it.value(), want.value());
            }
            previous = kept->size();
        }
        // After the loop, previous belongs to the cut that lacks only the last byte.
        EXPECT_EQ(previous, value.size()) << "a cut in the closing markup or the table loses nothing";
    }

    // Over 65,536 objects the writer refers to them in three bytes.
    Json big = Json::object();
    auto& entries = big.get_ref<Json::object_t&>();
    // Appends straight to the vector beneath the object, without looking for an equal key first;
    // the keys differ by their number. The 33,000 keys, 33,000 values and the dictionary itself
    // make 66,001 objects.
    for (int i = 0; i < 33000; ++i)
        entries.std::vector<Json::object_t::value_type>::emplace_back("k" + std::to_string(i), i);
    const std::string bytes = *writeBinaryPropertyList(big);
    // The reference width is byte 7 of the 32-byte trailer, which is 25 bytes from the end.
    ASSERT_EQ(bytes[bytes.size() - 25], 3) << "three-byte references";
    // Dropping 40 bytes takes the trailer and the last 8 bytes of the offset table. The reference
    // width is then nowhere stated, and salvage has to get by without it.
    EXPECT_EQ(salvagePropertyList(std::string_view(bytes).substr(0, bytes.size() - 40)), big);
}

TEST(PropertyListTest, SalvageSkipsDamagedEntriesAndRefusesWhatHoldsNone) {
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<Json> want;
    };
    // One bad entry costs that entry alone: b goes, a and c stay. The substr call takes the 600
    // nested arrays without the plist tags around them. In the D2 lists the keys are references 1
    // and 3 and the values 2 and 4 (or 9), so a=x is whole and b is the damaged one. A cut array
    // gives its whole leading items, but a lone text has no entries to give.
    const std::vector<Case> cases = {
        {"xml entry with a NUL between good ones",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>1</string>"
         "<key>b</key><string>\0</string><!-- note --><key>c</key><dict><key>d</key><true/></dict></dict></plist>"s,
         Json{{"a", "1"}, {"c", {{"d", true}}}}},
        {"xml entry nested too deep",
         "<plist><dict><key>a</key><integer>1</integer><key>deep</key>" + nestedXml(600).substr(7, 600 * 15) +
             "</dict></plist>",
         Json{{"a", 1}}},
        {"xml array cut inside an element",
         "<plist><array><string>x</string><integer>4</integer><dict><key>k", Json::array({"x", 4})},
        {"binary entry with a NUL, table intact",
         binaryList({"\xD2"s + ref(1) + ref(3) + ref(2) + ref(4),
                     "\x51"
                     "a",
                     "\x51"
                     "x",
                     "\x51"
                     "b",
                     "\x52"
                     "\0y"s}),
         Json{{"a", "x"}}},
        {"binary entry referring past the end",
         binaryList({"\xD2"s + ref(1) + ref(3) + ref(2) + ref(9),
                     "\x51"
                     "a",
                     "\x51"
                     "x",
                     "\x51"
                     "b"}),
         Json{{"a", "x"}}},
        {"xml cut before any entry", "<plist><dict><key>a</key><str", std::nullopt},
        {"xml holding a text only", "<plist><string>abc</string>", std::nullopt},
        {"binary header only", "bplist00\xD1", std::nullopt},
        {"garbage", "hello", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        EXPECT_EQ(salvagePropertyList(tc.bytes), tc.want);
    }
}

using AtomicFileTest = StorageTest;

TEST_F(AtomicFileTest, ReplacesTheFileWithTheGivenModeAndNoTemporaryLeft) {
    const std::string path = folder + "/f";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    // The explicit length of 9 keeps the NUL and what follows it. The mode has to apply even
    // though the path already holds a file.
    ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), 0600));
    EXPECT_EQ(readWholeFile(path), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // With 250 letters, a temporary name made of the target's name and a suffix could pass the
    // usual limit of 255 bytes.
    const std::string longName = folder + "/" + std::string(250, 'n');
    EXPECT_TRUE(writeFileAtomically(longName, "x")) << "a name near the length limit";
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"f", std::string(250, 'n')}));
}

// The app's files are its own: 0600 files and 0700 folders under any umask; a folder that exists is
// tightened, but not through a link in its place.
TEST_F(AtomicFileTest, FilesAndFoldersAreTheOwnersAloneWhateverTheUmask) {
    // lstat looks at the path itself and does not follow a link. A path that is missing gives 0,
    // which matches none of the modes expected here.
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // A mask of 0 would leave the modes as open as they were asked for, while 0277 takes the
    // owner's own write permission away. Without it nothing could be created inside the new
    // folders, so the right modes cannot come from the creating calls alone.
    for (const mode_t mask : {mode_t(0), mode_t(077), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const std::string base = folder + "/umask" + std::to_string(mask);
        const mode_t old = ::umask(mask);
        // The umask belongs to the whole process, so the results are only stored here and checked
        // once it is restored. An ASSERT in between could return with the mask still changed.
        const bool made = makeFolders(base + "/a/b");
        const bool written = writeFileAtomically(base + "/a/b/f", "x");
        ::umask(old);
        ASSERT_TRUE(made && written);
        for (const auto& dir : {base, base + "/a", base + "/a/b"}) EXPECT_EQ(modeOf(dir), 0700u) << dir;
        EXPECT_EQ(modeOf(base + "/a/b/f"), 0600u);
    }
    const std::string existing = folder + "/existing", target = folder + "/target";
    for (const auto& path : {existing, target}) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        // mkdir is subject to the umask, and chmod is not; this makes sure the folders start out
        // at 0755.
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    fs::create_symlink(target, folder + "/link");
    EXPECT_TRUE(makeFolders(existing));
    EXPECT_EQ(modeOf(existing), 0700u);
    // A link to a folder is good enough for the call to succeed, but the folder behind it keeps
    // its 0755.
    EXPECT_TRUE(makeFolders(folder + "/link"));
    EXPECT_EQ(modeOf(target), 0755u);
}

TEST_F(AtomicFileTest, FailedWriteLeavesThePathAsItWas) {
    struct Case {
        const char* label;
        std::string path;
        std::function<bool()> setUp;  // false when the case cannot be staged here
        std::function<void()> check;
    };
    const std::string roFolder = folder + "/readonly";
    const std::string dir = folder + "/dir";
    // Every row's setUp stages an obstacle, and its check then looks for what was there before.
    // Replacing a file needs write permission on its folder, so 0555 on the folder is enough to
    // stop the write. The check gives the permission back afterwards.
    const std::vector<Case> cases = {
        {"folder not writable", roFolder + "/f",
         [&] {
             makeFolders(roFolder);
             writeFileAtomically(roFolder + "/f", "old");
             ::chmod(roFolder.c_str(), 0555);
             return ::access(roFolder.c_str(), W_OK) != 0;  // root writes anyway
         },
         [&] {
             EXPECT_EQ(readWholeFile(roFolder + "/f"), "old");
             EXPECT_EQ(entriesOf(roFolder), std::vector<std::string>{"f"});
             ::chmod(roFolder.c_str(), 0755);
         }},
        {"path is a folder", dir,
         [&] {
             makeFolders(dir);
             return writeFileAtomically(dir + "/inside", "kept");
         },
         [&] {
             EXPECT_TRUE(fs::is_directory(dir));
             EXPECT_EQ(readWholeFile(dir + "/inside"), "kept");
         }},
        {"folder missing", folder + "/missing/f", [] { return true; },
         [&] { EXPECT_FALSE(fs::exists(folder + "/missing")); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        // Root passes the permission check whatever the mode says, so that row is skipped there.
        // The folder gets its mode back here because the row's own check does not run.
        if (!tc.setUp()) {
            ::chmod(roFolder.c_str(), 0755);
            std::cout << "skipped: " << tc.label << "\n";
            continue;
        }
        EXPECT_FALSE(writeFileAtomically(tc.path, "new"));
        tc.check();
    }
    // Also shows that the third row did not create its missing folder.
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"dir", "readonly"})) << "no temporary files left";
}

TEST_F(AtomicFileTest, AFailingFileIsLoggedOnceUntilAWriteOfItSucceeds) {
    const std::string full = folder + "/full", other = folder + "/other";
    bool diskFull = true;
    // The hook reads diskFull at each write, so the disk can fill and empty during the test
    // without setting it again.
    setWriteFaultForTesting([&](const std::string& path) { return diskFull && path == full ? ENOSPC : 0; });
    // Clears the hook however the test is left. It is declared after the locals the hook refers to
    // and is therefore destroyed before them.
    struct Restore {
        ~Restore() { setWriteFaultForTesting(nullptr); }
    } restore;
    test::ConsoleCapture console;
    // The colon after the path ties the match to the form "path: reason" that the log lines have.
    auto linesNaming = [&](const std::string& path) {
        const auto lines = console.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(path + ":") != std::string::npos; });
    };
    EXPECT_FALSE(writeFileAtomically(full, "a"));
    // The reason is handed to the caller in errno, so it has to be looked at before another call
    // can change it.
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(writeFileAtomically(full, "b"));
    EXPECT_TRUE(writeFileAtomically(other, "x"));
    EXPECT_EQ(linesNaming(full), 1) << "one line per failing file";
    EXPECT_TRUE(console.contains(full + ": " + std::strerror(ENOSPC)));
    EXPECT_EQ(linesNaming(other), 0);
    EXPECT_FALSE(fs::exists(full)) << "nothing reached the disk";

    diskFull = false;
    EXPECT_TRUE(writeFileAtomically(full, "c"));
    diskFull = true;
    EXPECT_FALSE(writeFileAtomically(full, "d"));
    EXPECT_EQ(linesNaming(full), 2) << "a failure after a success is logged again";
    // The failed write of "d" left the earlier contents in place.
    EXPECT_EQ(readWholeFile(full), "c");
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"full", "other"})) << "no temporary files left";
}

TEST_F(AtomicFileTest, TemporaryNamesHoldNothingOfTheTargetsName) {
    // The folder's entries as a write creates them, read from the kernel's notifications.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The watch has to stand before the write, since events from before it are not reported.
    ASSERT_GE(::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    ASSERT_TRUE(writeFileAtomically(folder + "/store.plist", "x"));
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buf[4096];
    // The descriptor does not block: with nothing queued, read gives -1, the loop below is passed
    // over and the size check fails instead of the test hanging.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    std::vector<std::string> created;
    for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        // The target appears through a rename, which is reported as IN_MOVED_TO. IN_CREATE
        // therefore marks just the temporary file.
        if (e->mask & IN_CREATE) created.emplace_back(e->name);
        // Records differ in length: the fixed part is followed by len bytes of name, padding
        // included.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].starts_with(kAtomicTempPrefix)) << created[0];
    EXPECT_EQ(created[0].find("store"), std::string::npos) << created[0];
    EXPECT_EQ(created[0].find("plist"), std::string::npos) << created[0];
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"store.plist"});
}

TEST_F(AtomicFileTest, ReadTellsMissingFromUnreadableFromEmpty) {
    ASSERT_TRUE(writeFileAtomically(folder + "/empty", ""));
    ASSERT_TRUE(writeFileAtomically(folder + "/bytes", std::string("a\0b", 3)));
    ASSERT_TRUE(makeFolders(folder + "/dir"));
    ASSERT_TRUE(writeFileAtomically(folder + "/locked", "secret", 0000));
    struct Case {
        const char* name;
        FileRead::Status status;
        std::string contents;
        int error;
    };
    // Root can read a file of mode 0000, so the expected result for "locked" is chosen by trying
    // the access first.
    const bool root = ::access((folder + "/locked").c_str(), R_OK) == 0;
    const Case cases[] = {
        {"missing", FileRead::Status::Missing, "", ENOENT},
        {"empty", FileRead::Status::Read, "", 0},
        {"bytes", FileRead::Status::Read, std::string("a\0b", 3), 0},
        {"dir", FileRead::Status::Unreadable, "", EISDIR},
        {"locked", root ? FileRead::Status::Read : FileRead::Status::Unreadable, root ? "secret" : "",
         root ? 0 : EACCES},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FileRead r = readFile(folder + "/" + tc.name);
        EXPECT_EQ(r.status, tc.status);
        EXPECT_EQ(r.contents, tc.contents);
        // The error is compared only for the reads that failed.
        if (tc.status != FileRead::Status::Read) {
            EXPECT_EQ(r.error, tc.error);
        }
    }
}

TEST_F(AtomicFileTest, LeftoversGoAndRemovalsStay) {
    // Only the writer's own names go: the prefix and six letters or digits.
    const std::string prefix(kAtomicTempPrefix);
    // Each name misses the pattern in one way: nothing after the prefix, five characters, seven, a
    // dash among six, more text after it, a prefix short of its last character, or the prefix not
    // at the start. The last kinds are ordinary and damaged stores, which must survive as well.
    const std::vector<std::string> kept = {prefix,
                                           prefix + "Ab12C",
                                           prefix + "Ab12Cd7",
                                           prefix + "Ab-2Cd",
                                           prefix + "ord-9.achiver",
                                           prefix.substr(0, prefix.size() - 1),
                                           "d.plist",
                                           "d.plist.damaged-20260101-000000",
                                           "x" + prefix + "1"};
    for (const auto& name : kept) ASSERT_TRUE(writeFileAtomically(folder + "/" + name, "x"));
    for (const auto& name : {prefix + "Ab12Cd", prefix + "zZ09aQ"})
        ASSERT_TRUE(writeFileAtomically(folder + "/" + name, "x"));
    EXPECT_EQ(removeAtomicWriteLeftovers(folder), 2u);
    auto sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(entriesOf(folder), sorted);
    // A folder that does not exist counts as having no leftovers.
    EXPECT_EQ(removeAtomicWriteLeftovers(folder + "/missing"), 0u);

    EXPECT_TRUE(removeFileDurably(folder + "/d.plist"));
    EXPECT_TRUE(removeFileDurably(folder + "/d.plist")) << "already gone is gone";
    ASSERT_TRUE(makeFolders(folder + "/dir") && writeFileAtomically(folder + "/dir/f", "x"));
    EXPECT_FALSE(removeFileDurably(folder + "/dir")) << "a folder is not removed";
    EXPECT_TRUE(fs::exists(folder + "/dir/f"));
}

// A write under way in this process, on any thread, keeps its temporary file while another
// folder's load clears leftovers; a killed writer's leftover beside it still goes.
TEST_F(AtomicFileTest, ATemporaryOfAWriteUnderWaySurvivesARemovalOfLeftovers) {
    const std::string leftover = folder + "/" + std::string(kAtomicTempPrefix) + "Kill3d";
    // Leftover names are ordinary names to the writer, so a killed write can be staged by writing
    // one directly.
    ASSERT_TRUE(writeFileAtomically(leftover, "killed"));
    std::string temporary;
    size_t removed = 0;
    bool survived = false;
    // The hook runs when the temporary file is complete but does not yet have the target's name,
    // the moment at which a clean-up could take it away.
    setBeforeRenameHookForTesting([&](const std::string& tmp) {
        temporary = tmp;
        // The removal runs on another thread, so protection known only to the writing thread would
        // not pass. The join ends it before the rename goes on, and a lock that the writer held
        // here and the removal needed would hang the test.
        std::thread([&] { removed = removeAtomicWriteLeftovers(folder); }).join();
        survived = readWholeFile(tmp) == "new";
    });
    EXPECT_TRUE(writeFileAtomically(folder + "/store.plist", "new"));
    setBeforeRenameHookForTesting(nullptr);
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(survived) << temporary;
    // The one file removed is the staged leftover; counting the temporary would make it 2.
    EXPECT_EQ(removed, 1u);
    EXPECT_EQ(readWholeFile(folder + "/store.plist"), "new");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"store.plist"});
}

TEST_F(AtomicFileTest, DamagedFilesMoveAsideUnderTimedNamesThatNeverClash) {
    const std::string path = folder + "/store.plist";
    test::ConsoleCapture console;
    std::vector<std::string> moved;
    // Both rounds use the same path, usually within one second, which is what makes the names
    // compete.
    for (const char* contents : {"first", "second"}) {
        ASSERT_TRUE(writeFileAtomically(path, contents));
        auto target = moveAsideDamaged(path, "not a readable property list");
        ASSERT_TRUE(target);
        moved.push_back(*target);
        EXPECT_EQ(readWholeFile(*target), contents);
        EXPECT_FALSE(fs::exists(path));
    }
    // "<name>.damaged-YYYYMMDD-HHMMSS", numbered when a second one comes within the same second.
    const std::string base = path + ".damaged-";
    // The 15 characters are 8 for the date, a dash and 6 for the time.
    ASSERT_EQ(moved[0].size(), base.size() + 15);
    EXPECT_TRUE(moved[0].starts_with(base));
    EXPECT_EQ(moved[0][base.size() + 8], '-');
    // If the second turned between the two moves, the second name has another time and no number,
    // so its length is that of the first.
    EXPECT_TRUE(moved[1] == moved[0] + "-2" || moved[1].size() == moved[0].size()) << moved[1];
    // Two files, each still holding its own bytes: the second never replaced the first.
    EXPECT_NE(moved[1], moved[0]);
    EXPECT_EQ(readWholeFile(moved[0]), "first");
    EXPECT_EQ(readWholeFile(moved[1]), "second");
    EXPECT_EQ(damagedCopies(folder, "store.plist").size(), 2u);
    EXPECT_EQ(console.lines().size(), 2u);
    EXPECT_TRUE(console.contains("not a readable property list"));

    // There is no file to move here, so no new name comes back, and the message tells that the
    // path is left alone.
    EXPECT_EQ(moveAsideDamaged(folder + "/none", "why"), std::nullopt);
    EXPECT_TRUE(console.contains("not written over"));
}

TEST(BundleTest, FindsPlainResourceNamesOnly) {
    test::writeBundleFile("Icon.png", "png");
    test::writeBundleFile("Frameworks/UnityFramework.framework/UnityFramework", "so");
    // The file really exists beside the bundle folder, so "../escape" must be turned down for its
    // name and not for want of a file. The nested framework file above serves the same end for
    // names with a slash.
    writeFileAtomically(fs::path(test::bundleDir()).parent_path().string() + "/escape.txt", "outside");

    struct Case {
        const char* name;
        const char* ext;
        bool found;
    };
    // A name may carry its extension itself, with the second argument empty. An existing folder
    // such as "Frameworks" is not a resource, and a path in the extension is refused as one in the
    // name is.
    const Case cases[] = {
        {"Icon", "png", true},
        {"Icon.png", "", true},
        {"Icon", "jpg", false},
        {"../escape", "txt", false},
        {"..", "", false},
        {".", "", false},
        {"Frameworks/UnityFramework.framework/UnityFramework", "", false},
        {"a/b", "", false},
        {"Frameworks", "", false},
        {"Icon", "../png", false},
        {"", "", false},
        {"", "png", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.name) + " / " + tc.ext);
        auto path = Bundle::pathForResource(tc.name, tc.ext);
        EXPECT_EQ(path.has_value(), tc.found);
        if (path) {
            EXPECT_EQ(*path, test::bundleDir() + "/Icon.png");
        }
    }
}

// Each resource property list is parsed once, whoever reads it (the launch reads some several
// times); a file that is missing or does not parse is looked at again by the next reader.
TEST(BundleTest, PropertyListsAreReadOnceUntilReload) {
    const std::string info =
        test::writeBundleFile("Info.plist", *writeXmlPropertyList(Json{{"CFBundleIdentifier", "a"}}));
    const std::string profile = test::writeBundleFile("DeviceProfile.plist", "not a property list");
    EXPECT_EQ(Bundle::infoDictionary().value("CFBundleIdentifier", ""), "a");
    EXPECT_EQ(Bundle::propertyList("DeviceProfile"), std::nullopt);
    EXPECT_EQ(Bundle::propertyList("Missing"), std::nullopt);

    // Both files change on disk behind the reader's back. Info was parsed already and keeps giving
    // "a", whichever call asks; DeviceProfile failed before, so its next reader sees the new
    // contents.
    writeFileAtomically(info, *writeXmlPropertyList(Json{{"CFBundleIdentifier", "b"}}));
    writeFileAtomically(profile, *writeXmlPropertyList(Json{{"Tablet", true}}));
    EXPECT_EQ(Bundle::propertyList("Info"), (Json{{"CFBundleIdentifier", "a"}}))
        << "parsed once, with infoDictionary";
    EXPECT_EQ(Bundle::propertyList("DeviceProfile"), (Json{{"Tablet", true}}));
    // From its first good parse on, DeviceProfile is held as well, and this later change stays
    // unseen until the reload.
    writeFileAtomically(profile, *writeXmlPropertyList(Json{{"Tablet", false}}));
    EXPECT_EQ(Bundle::propertyList("DeviceProfile"), (Json{{"Tablet", true}}));

    Bundle::reload();
    EXPECT_EQ(Bundle::propertyList("Info"), (Json{{"CFBundleIdentifier", "b"}}));
    EXPECT_EQ(Bundle::propertyList("DeviceProfile"), (Json{{"Tablet", false}}));
}

}  // namespace
}  // namespace kivo

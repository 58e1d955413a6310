/*
 * Exercises a tool that binds to one existing property list file and then reads, replaces or
 * updates the dictionary in it. The fixture gives each test a folder and a path, and bindTo writes
 * the starting contents before binding, because binding to a missing file fails. Results are
 * checked on disk through onDisk, apart from the tool's own reading. The failing cases show that a
 * refused write leaves the earlier contents in place.
 */
#include "core/tools/KivoSDK_PlistTool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"

using kivo::Json;

namespace {

class PlistTool : public testing::Test {
protected:
    void SetUp() override {
        dir_ = KivoSDK_Tool_File::createFolderWithFolderName(
            std::string("plisttool-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only the path is set here. The file stays absent, since a test needs to see binding fail
        // without it.
        path_ = dir_ + "/store.plist";
    }
    // A tool bound to a file holding the given bytes.
    void bindTo(const std::string& contents) {
        ASSERT_TRUE(kivo::writeFileAtomically(path_, contents));
        ASSERT_TRUE(tool_.initDataWithPlistName(path_));
    }
    // Dereferences the result, so dict may hold only what a property list can, and no null.
    void bindTo(const Json& dict) { bindTo(*kivo::writeXmlPropertyList(dict)); }
    std::optional<Json> onDisk() const { return kivo::readPropertyListFile(path_); }

    std::string dir_;
    std::string path_;
    KivoSDK_PlistTool tool_;
};

TEST_F(PlistTool, UnboundDoesNothing) {
    EXPECT_FALSE(tool_.o_isInit());
    EXPECT_FALSE(tool_.o_plistPath().has_value());
    EXPECT_FALSE(tool_.readPlist().has_value());
    EXPECT_FALSE(tool_.writePlistWithData(Json{{"a", 1}}));
    EXPECT_FALSE(tool_.updateDataWithNewDic(Json{{"a", 1}}, Json::array()));
}

TEST_F(PlistTool, BindsOnlyToAnExistingFileAndOnlyOnce) {
    EXPECT_FALSE(tool_.initDataWithPlistName(path_));
    EXPECT_FALSE(std::filesystem::exists(path_));  // the caller creates the file first
    EXPECT_FALSE(tool_.o_isInit());
    EXPECT_FALSE(tool_.initDataWithPlistName(std::nullopt));

    ASSERT_TRUE(KivoSDK_Tool_File::createFile(path_));
    EXPECT_TRUE(tool_.initDataWithPlistName(path_));
    EXPECT_TRUE(tool_.o_isInit());
    EXPECT_EQ(tool_.o_plistPath(), path_);

    // Gives true because the tool is already bound. The new name is ignored, even though no such
    // file exists, and the path stays the first one.
    EXPECT_TRUE(tool_.initDataWithPlistName(dir_ + "/other.plist"));
    EXPECT_EQ(tool_.o_plistPath(), path_);
}

TEST_F(PlistTool, WritesAnXmlPropertyListAndReadsItBack) {
    bindTo(std::string());
    EXPECT_FALSE(tool_.readPlist().has_value());  // a new empty file is no property list yet

    // Covers a negative number, a fraction, a boolean, non-ASCII text and an empty dictionary,
    // each of which must come back equal.
    const Json data = {{"reports", Json::array({Json{{"url", "https://x/y"}, {"code", -1}}, "中文"})},
                       {"ok", true},
                       {"rate", 0.5},
                       {"empty", Json::object()}};
    ASSERT_TRUE(tool_.writePlistWithData(data));
    EXPECT_EQ(kivo::readWholeFile(path_).value_or("").rfind("<?xml", 0), 0u);
    EXPECT_EQ(tool_.readPlist(), data);
}

TEST_F(PlistTool, AFailedWriteLeavesTheFileAsItWas) {
    bindTo(Json{{"kept", 1}});
    // The null sits one level down and still fails the whole write, so "kept" stays 1. The array
    // below fails because the root must be a dictionary.
    EXPECT_FALSE(tool_.writePlistWithData(Json{{"kept", 2}, {"null", Json{{"inner", nullptr}}}}));
    EXPECT_FALSE(tool_.writePlistWithData(Json::array({1})));
    EXPECT_EQ(onDisk(), Json({{"kept", 1}}));

    std::filesystem::remove_all(dir_);
    // The write does not bring back the missing folder.
    EXPECT_FALSE(tool_.writePlistWithData(Json{{"kept", 3}}));
    EXPECT_FALSE(tool_.readPlist().has_value());
}

TEST_F(PlistTool, UpdateRemovesThenAdds) {
    bindTo(Json{{"a", 1}, {"b", 2}, {"c", 3}});
    // Removing a and b leaves c:3, then adding gives b:20 and d:4. In the opposite order the new b
    // would be lost. The absent key and the number 7 among the keys are passed over.
    EXPECT_TRUE(tool_.updateDataWithNewDic(Json{{"b", 20}, {"d", 4}}, Json::array({"a", "b", "missing", 7})));
    EXPECT_EQ(onDisk(), Json::parse(R"({"c":3,"b":20,"d":4})"));

    EXPECT_TRUE(tool_.updateDataWithNewDic(std::nullopt, Json::array({"c"})));
    EXPECT_EQ(onDisk(), Json::parse(R"({"b":20,"d":4})"));
    // An update that changes nothing still counts as done.
    EXPECT_TRUE(tool_.updateDataWithNewDic(Json::object(), std::nullopt));
    EXPECT_EQ(onDisk(), Json::parse(R"({"b":20,"d":4})"));
}

TEST_F(PlistTool, UpdateOfACorruptFileWritesOnlyTheAddedEntries) {
    // The last entry is a valid property list with an array as its root, and it is treated like
    // the unreadable ones.
    for (const std::string& corrupt :
         {std::string("<?xml garbage"), std::string(), *kivo::writeXmlPropertyList(Json::array({1, 2}))}) {
        SCOPED_TRACE(corrupt);
        ASSERT_TRUE(kivo::writeFileAtomically(path_, corrupt));
        // The tool binds once, and only after the file exists. Later passes keep that binding and
        // just find new contents under the same path.
        if (!tool_.o_isInit()) {
            ASSERT_TRUE(tool_.initDataWithPlistName(path_));
        }
        EXPECT_TRUE(tool_.updateDataWithNewDic(Json{{"new", "v"}}, Json::array({"x"})));
        EXPECT_EQ(onDisk(), Json({{"new", "v"}}));
    }
}

TEST_F(PlistTool, UpdateWithAValueAPropertyListCannotHoldFails) {
    bindTo(Json{{"a", 1}});
    // The removal of a is not kept either: the new contents are written as a whole or not at all.
    EXPECT_FALSE(tool_.updateDataWithNewDic(Json{{"b", nullptr}}, Json::array({"a"})));
    EXPECT_EQ(onDisk(), Json({{"a", 1}}));
}

}  // namespace

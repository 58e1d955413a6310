/*
 * Tests finding, creating and removing files and folders, with each test in a folder of its own
 * under Documents. createFolderWithFolderName takes a name relative to Documents, while the other
 * calls take full paths, so the fixture keeps both name_ and dir_. Results are checked on the file
 * system as well as by return value, because the two can tell different things.
 */
#include "core/tools/KivoSDK_Tool_File.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/AtomicFile.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Each test works in its own folder under Documents.
class FileTool : public testing::Test {
protected:
    void SetUp() override {
        name_ = std::string("filetool-") + testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = KivoSDK_Tool_File::getDocumentsPath() + "/" + name_;
        ASSERT_TRUE(kivo::makeFolders(dir_));
    }
    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }

    std::string name_;
    std::string dir_;
};

TEST_F(FileTool, DocumentsIsTheHomesDocumentsFolder) {
    EXPECT_EQ(KivoSDK_Tool_File::getDocumentsPath(), kivo::test::homeDir() + "/Documents");
    EXPECT_TRUE(fs::is_directory(KivoSDK_Tool_File::getDocumentsPath()));
}

TEST_F(FileTool, ExistsForFilesAndFolders) {
    ASSERT_TRUE(kivo::writeFileAtomically(path("file"), "x"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    EXPECT_TRUE(KivoSDK_Tool_File::isFileExitsAtPath(path("file")));
    EXPECT_TRUE(KivoSDK_Tool_File::isFileExitsAtPath(dir_));
    EXPECT_FALSE(KivoSDK_Tool_File::isFileExitsAtPath(path("missing")));
    // The link itself exists but its target does not, so the check follows links.
    EXPECT_FALSE(KivoSDK_Tool_File::isFileExitsAtPath(path("dangling")));
    EXPECT_FALSE(KivoSDK_Tool_File::isFileExitsAtPath(std::string()));
    EXPECT_FALSE(KivoSDK_Tool_File::isFileExitsAtPath(std::nullopt));
}

TEST_F(FileTool, CreateFolderMakesMissingParentsAndGivesThePath) {
    const std::string made = KivoSDK_Tool_File::createFolderWithFolderName(name_ + "/a/b");
    EXPECT_EQ(made, path("a/b"));
    EXPECT_TRUE(fs::is_directory(made));
    // A folder that is already there is no failure, and the same path comes back.
    EXPECT_EQ(KivoSDK_Tool_File::createFolderWithFolderName(name_ + "/a/b"), made);
}

TEST_F(FileTool, CreateFolderOverAPlainFileStillGivesThePath) {
    ASSERT_TRUE(kivo::writeFileAtomically(path("plain"), "keep"));
    // The path comes back even though a plain file stands in the way, so the result alone does not
    // show that there is a folder. The file must keep its contents.
    EXPECT_EQ(KivoSDK_Tool_File::createFolderWithFolderName(name_ + "/plain"), path("plain"));
    EXPECT_TRUE(fs::is_regular_file(path("plain")));
    EXPECT_EQ(kivo::readWholeFile(path("plain")), "keep");
}

TEST_F(FileTool, CreateFolderOfNothingIsNamedAsTheConsoleWouldWriteIt) {
    // A missing name is written as "(null)" and becomes an ordinary folder name under Documents.
    EXPECT_EQ(KivoSDK_Tool_File::createFolderWithFolderName(std::nullopt),
              KivoSDK_Tool_File::getDocumentsPath() + "/(null)");
}

TEST_F(FileTool, RemoveIsTrueOnlyWhenSomethingWasRemoved) {
    ASSERT_TRUE(kivo::writeFileAtomically(path("file"), "x"));
    ASSERT_TRUE(kivo::makeFolders(path("folder/inner")));
    ASSERT_TRUE(kivo::writeFileAtomically(path("folder/inner/f"), "x"));

    EXPECT_TRUE(KivoSDK_Tool_File::removeFile(path("file")));
    EXPECT_FALSE(fs::exists(path("file")));
    // The same call again gives false, since nothing is left to remove.
    EXPECT_FALSE(KivoSDK_Tool_File::removeFile(path("file")));
    // The folder still holds a subfolder and a file, so removal has to take the contents along.
    EXPECT_TRUE(KivoSDK_Tool_File::removeFile(path("folder")));
    EXPECT_FALSE(fs::exists(path("folder")));
    EXPECT_FALSE(KivoSDK_Tool_File::removeFile(std::nullopt));
}

TEST_F(FileTool, CreateFileKeepsWhatExistsAndNeedsItsFolder) {
    EXPECT_TRUE(KivoSDK_Tool_File::createFile(path("new")));
    EXPECT_EQ(kivo::readWholeFile(path("new")), "");

    ASSERT_TRUE(kivo::writeFileAtomically(path("old"), "contents"));
    // True means that something exists at the path afterwards, not that it was created now. The
    // old contents must not be cut to nothing.
    EXPECT_TRUE(KivoSDK_Tool_File::createFile(path("old")));
    EXPECT_EQ(kivo::readWholeFile(path("old")), "contents");

    // A folder at the path counts as existing too, although it is no file.
    EXPECT_TRUE(KivoSDK_Tool_File::createFile(dir_));
    EXPECT_FALSE(KivoSDK_Tool_File::createFile(path("no/such/folder/file")));
    // Unlike createFolderWithFolderName, createFile makes no parents and leaves nothing behind
    // when it fails.
    EXPECT_FALSE(fs::exists(path("no")));
    EXPECT_FALSE(KivoSDK_Tool_File::createFile(std::nullopt));
}

}  // namespace

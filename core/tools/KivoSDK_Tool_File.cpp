/*
 * Turns file system errors into plain results by using the std::error_code overloads instead of
 * the throwing ones. Removal and creation both consult the existence check before they touch the
 * disk.
 */
#include "core/tools/KivoSDK_Tool_File.h"

#include <filesystem>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"

namespace fs = std::filesystem;

std::string KivoSDK_Tool_File::getDocumentsPath() {
    return kivo::AppEnvironment::documentsPath();
}

bool KivoSDK_Tool_File::isFileExitsAtPath(const kivo::OptText& path) {
    if (!path || path->empty()) return false;
    std::error_code ec;
    return fs::exists(*path, ec);  // follows links: a dangling link is nothing
}

std::string KivoSDK_Tool_File::createFolderWithFolderName(const kivo::OptText& name) {
    std::string path = getDocumentsPath() + "/" + kivo::orNull(name);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) kivo::makeFolders(path);
    return path;
}

bool KivoSDK_Tool_File::removeFile(const kivo::OptText& path) {
    // remove_all reports no error for an absent path, so without this check nothing removed would
    // count as success.
    if (!isFileExitsAtPath(path)) return false;
    std::error_code ec;
    fs::remove_all(*path, ec);
    return !ec;
}

bool KivoSDK_Tool_File::createFile(const kivo::OptText& path) {
    if (!path || path->empty()) return false;
    // Returning here keeps the existing content, which the empty write below would replace.
    if (isFileExitsAtPath(path)) return true;
    return kivo::writeFileAtomically(*path, "");
}

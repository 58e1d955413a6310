#pragma once

#include <string>

#include "core/tools/Values.h"

// Files and folders; paths are full paths. Failures show only in the results.
class KivoSDK_Tool_File {
public:
    // The app's private Documents folder.
    static std::string getDocumentsPath();
    // True when a file or folder exists at path.
    static bool isFileExitsAtPath(const kivo::OptText& path);
    // "<Documents>/<name>", created with its missing parents unless a folder is already there; the
    // path is returned whether or not the creation succeeded.
    static std::string createFolderWithFolderName(const kivo::OptText& name);
    // True when something existed at path and was removed (a folder with its contents).
    static bool removeFile(const kivo::OptText& path);
    // True when a file exists at path, or an empty one was created there.
    static bool createFile(const kivo::OptText& path);
};

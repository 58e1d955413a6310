#pragma once

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace kivo::bench {

// A new folder under /tmp named prefix and six random characters, removed with all it holds when
// the process exits (child processes that end with _exit leave it to their parent).
inline std::string tempFolderRemovedAtExit(const std::string& prefix) {
    static std::mutex mutex;
    static std::vector<std::string>* folders = nullptr;
    std::string path = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(path.data())) return "";
    std::lock_guard lock(mutex);
    if (!folders) {
        folders = new std::vector<std::string>();
        std::atexit([] {
            std::error_code ec;
            for (const auto& folder : *folders) std::filesystem::remove_all(folder, ec);
        });
    }
    folders->push_back(path);
    return path;
}

}  // namespace kivo::bench

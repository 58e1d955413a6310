#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kivo {

// Writes a temporary file beside path, flushes it to disk and renames it over path; on failure
// the temporary file is removed and path is left as it was.
bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0644);

std::optional<std::string> readWholeFile(const std::string& path);

// Creates the folder and every missing parent; true when it exists afterwards.
bool makeFolders(const std::string& path, mode_t mode = 0755);

}  // namespace kivo

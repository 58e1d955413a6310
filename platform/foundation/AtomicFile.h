#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Writes a temporary file beside path, flushes it to disk, renames it over path and flushes the
// folder; on failure the temporary file is removed and path is left as it was. Temporary names
// ("<kAtomicTempPrefix>XXXXXX") hold nothing of the target's name, so no reader takes one for a file
// of its own.
bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0644);
inline constexpr std::string_view kAtomicTempPrefix = ".kivo-tmp-";

// Removes the temporary files a killed writer left in folder; call it before loading a folder's
// files. Returns how many were removed.
size_t removeAtomicWriteLeftovers(const std::string& folder);

// Removes path and flushes its folder, so the removal survives a crash. True when path is gone.
bool removeFileDurably(const std::string& path);
// Flushes a folder's entries (after a rename or removal in it).
bool syncFolder(const std::string& folder);

std::optional<std::string> readWholeFile(const std::string& path);

// A read that tells a missing file from one that exists but cannot be read (permissions, I/O,
// a folder in its place): only a missing file may be treated as empty.
struct FileRead {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    std::string contents;  // when Read
    int error = 0;         // errno, when Unreadable
};
FileRead readFile(const std::string& path);

// Moves a file that could not be read or parsed out of the way, so that nothing writes over it:
// renamed in its own folder to "<name>.damaged-<YYYYMMDD-HHMMSS>" (a numbered suffix when that
// exists), with one console line naming what and why. Returns the new path; nothing when the rename
// failed. The new name ends in the time, so a reader matching its files by extension skips it.
std::optional<std::string> moveAsideDamaged(const std::string& path, std::string_view why);

// Creates the folder and every missing parent; true when it exists afterwards.
bool makeFolders(const std::string& path, mode_t mode = 0755);

}  // namespace kivo

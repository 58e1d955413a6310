#pragma once

#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Writes a temporary file beside path, flushes it to disk, renames it over path and flushes the
// folder; on failure the temporary file is removed and path is left as it was. Temporary names
// ("<kAtomicTempPrefix>XXXXXX", six letters or digits) hold nothing of the target's name, so no
// reader takes one for a file of its own. The file gets mode whatever the umask: the app's files
// are its own.
// A failed write writes one console line naming the file and the error, once per file until a
// write of it succeeds (errno tells the error). Callers keep what did not reach the disk.
// Lazy skips both flushes: the rename still replaces the file whole and a killed process loses
// nothing, but a power cut may; for files whose loss costs only repeated work.
enum class FileSync { Durable, Lazy };
bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0600,
                         FileSync sync = FileSync::Durable);
inline constexpr std::string_view kAtomicTempPrefix = ".kivo-tmp-";

// Removes the temporary files a killed writer left in folder: names of exactly the writer's pattern
// that no write of this process is using. Call it before loading a folder's files. Returns how many
// were removed.
size_t removeAtomicWriteLeftovers(const std::string& folder);

// Removes path and flushes its folder, so the removal survives a crash. True when path is gone.
bool removeFileDurably(const std::string& path);
// Flushes a folder's entries (after a rename or removal in it).
bool syncFolder(const std::string& folder);
// Flushes a file written Lazy, and its entry in its folder, to disk: a Durable write done later,
// off the writer's thread.
bool syncFileAndFolder(const std::string& path);

std::optional<std::string> readWholeFile(const std::string& path);

// A read that tells a missing file from one that exists but cannot be read (permissions, I/O,
// a folder in its place): only a missing file may be treated as empty. NoFollow reads a symbolic
// link at path as unreadable (ELOOP) instead of reading what it points to.
struct FileRead {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    std::string contents;  // when Read
    int error = 0;         // errno, when Unreadable
};
enum class Links { Follow, NoFollow };
FileRead readFile(const std::string& path, Links links = Links::Follow);

// Moves a file that could not be read or parsed out of the way, so that nothing writes over it:
// renamed in its own folder to "<name>.damaged-<YYYYMMDD-HHMMSS>" (a numbered suffix when that
// exists), with one console line naming what and why. Returns the new path; nothing when the rename
// failed. The new name ends in the time, so a reader matching its files by extension skips it.
std::optional<std::string> moveAsideDamaged(const std::string& path, std::string_view why);

// The log-once rule of writeFileAtomically, for writers of their own (an append-only journal):
// error 0 records a success, anything else a failure with that errno. Thread-safe.
void noteFileWrite(const std::string& path, int error);

// A full disk for tests: while set, every write of a file whose path the hook maps to a non-zero
// errno fails with it, before touching the disk. Writers of their own consult writeFaultFor.
using WriteFault = std::function<int(const std::string& path)>;
void setWriteFaultForTesting(WriteFault fault);
int writeFaultFor(const std::string& path);
// Called with a write's temporary file once it holds the contents, before the rename, for tests
// that look at a write under way.
void setBeforeRenameHookForTesting(std::function<void(const std::string& temporary)> hook);

// An unreadable file for tests, as mode bits make one for any user but root: while set, a read of
// an existing file whose path the hook maps to a non-zero errno fails with it. A child process
// gets the same from the environment: KIVO_READ_FAULT=<path> fails reads of that path with EACCES.
using ReadFault = std::function<int(const std::string& path)>;
void setReadFaultForTesting(ReadFault fault);

// Creates the folder and every missing parent, each with mode whatever the umask, and sets the
// folder's own mode when it exists already (never through a symbolic link); true when it exists
// afterwards, else false with errno set.
bool makeFolders(const std::string& path, mode_t mode = 0700);

}  // namespace kivo

/*
 * Replaces files whole by way of a temporary file and a rename, reads them with the reason for a
 * failure, and creates, flushes and removes files and folders. One process-wide state under one
 * lock holds the test hooks, the paths already reported as failing and the temporary files in use;
 * hooks and console lines run outside that lock. A write passes the fault check, fills its
 * temporary file, flushes it if asked and renames it, then hands the outcome to noteFileWrite. The
 * writer keeps its error in a local and sets errno last, since logging and clean-up may change it.
 */
#include "platform/foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

// The folder part of a path: "/x/y" gives "/x", "/y" gives "/" (the root slash is kept), and a
// bare "y" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The lock guards every field below. Hooks are copied out under it and called after it is
// released.
struct WriteState {
    std::mutex lock;
    std::set<std::string> failing;  // files whose last write failed and was logged
    WriteFault fault;
    // The temporary files of the writes under way (device and inode), which no removal of
    // leftovers may take from under their writer.
    std::set<std::pair<dev_t, ino_t>> writing;
    std::function<void(const std::string&)> beforeRename;
    ReadFault readFault;
};

WriteState& writeState() {
    static auto* state = new WriteState;  // never destroyed: writers may run during exit
    return *state;
}

// A name the writer gives its temporary files: the prefix and six letters or digits.
bool isAtomicTempName(std::string_view name) {
    constexpr size_t kRandomChars = 6;
    if (name.size() != kAtomicTempPrefix.size() + kRandomChars || !name.starts_with(kAtomicTempPrefix))
        return false;
    // The length check above already fixed six characters here; one outside the three ranges means
    // the file is not the writer's and must not be removed.
    for (const char c : name.substr(kAtomicTempPrefix.size())) {
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return false;
    }
    return true;
}

// Sets a folder's mode through a descriptor, so that a symbolic link in its place is left alone;
// false when path is not itself a folder.
bool setFolderMode(const std::string& path, mode_t mode) {
    // O_NOFOLLOW makes the open fail on a symbolic link and O_DIRECTORY on anything but a folder,
    // so the mode change below can only reach a real folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, mode);
    ::close(fd);
    return true;
}

}  // namespace

void noteFileWrite(const std::string& path, int error) {
    WriteState& state = writeState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (error == 0) {
            state.failing.erase(path);
            return;
        }
        // insert reports false when the path is already in the set, so a repeated failure stays
        // silent until a success erases the entry.
        if (!state.failing.insert(path).second) return;
    }
    // Logged after the lock is released: an installed console sink may itself write a file and
    // come back here, and the mutex is not recursive.
    Console::log("Could not write " + path + ": " + std::strerror(error) +
                 "; what it holds is kept in memory and written again later");
}

void setWriteFaultForTesting(WriteFault fault) {
    WriteState& state = writeState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.fault = std::move(fault);
    // Taking the fault away also forgets the reported failures, so the next real failure of the
    // same file is logged again.
    if (!state.fault) state.failing.clear();
}

int writeFaultFor(const std::string& path) {
    WriteState& state = writeState();
    WriteFault fault;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        fault = state.fault;
    }
    // Called without the lock: a test's hook may reach into other locked state.
    return fault ? fault(path) : 0;
}

void setBeforeRenameHookForTesting(std::function<void(const std::string& temporary)> hook) {
    WriteState& state = writeState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.beforeRename = std::move(hook);
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] { setBeforeRenameHookForTesting(nullptr); });

void setReadFaultForTesting(ReadFault fault) {
    WriteState& state = writeState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.readFault = std::move(fault);
}

namespace {

int readFaultFor(const std::string& path) {
    // Read once, at the first call; later changes to the environment variable have no effect. An
    // unset variable leaves the text empty, which matches no path.
    static const std::string fromEnvironment = [] {
        const char* faulty = std::getenv("KIVO_READ_FAULT");
        return std::string(faulty ? faulty : "");
    }();
    if (!fromEnvironment.empty() && path == fromEnvironment) return EACCES;
    WriteState& state = writeState();
    ReadFault fault;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        fault = state.readFault;
    }
    return fault ? fault(path) : 0;
}

}  // namespace

namespace {

bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool syncFolder(const std::string& folder) {
    return syncPath(folder, O_DIRECTORY);
}

bool syncFileAndFolder(const std::string& path) {
    const bool ok = syncPath(path, 0);
    // The folder is flushed first in the expression, so it happens even when the file's own flush
    // failed; the result is true only when both worked.
    return syncFolder(folderOf(path)) && ok;
}

bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode, FileSync sync) {
    if (const int fault = writeFaultFor(path)) {
        noteFileWrite(path, fault);
        errno = fault;
        return false;
    }
    const std::string folder = folderOf(path);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkostemp replaces the six X in place, so tmp afterwards holds the real name.
    std::string tmp = folder + "/" + std::string(kAtomicTempPrefix) + "XXXXXX";
    WriteState& state = writeState();
    std::pair<dev_t, ino_t> inUse{};
    int fd, openError = 0;
    {
        // Made and noted in one step, so that a removal of leftovers never sees it unnoted.
        std::lock_guard<std::mutex> guard(state.lock);
        fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        struct stat st {};
        if (fd < 0) {
            openError = errno;
        } else if (::fstat(fd, &st) == 0) {
            // Identified by device and inode rather than by name, so a removal that reaches the
            // same folder through another path still recognises the file.
            inUse = {st.st_dev, st.st_ino};
            state.writing.insert(inUse);
        }
    }
    if (fd < 0) {
        noteFileWrite(path, openError);
        errno = openError;
        return false;
    }
    const char* p = contents.data();
    size_t left = contents.size();
    int error = 0;
    // write may take fewer bytes than asked, so the loop advances by what was taken: 10 bytes with
    // 4 written leaves 6 for the next turn. Empty contents skip the loop and produce an empty
    // file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The mode is set before the rename, so the file never appears under its final name with
    // another mode. From here on each step runs only while error is 0, which keeps the first
    // error.
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    // The contents must reach the disk before the rename does; otherwise a power cut could leave
    // the new name on incomplete data.
    if (error == 0 && sync == FileSync::Durable && ::fsync(fd) != 0) error = errno;
    // The descriptor is closed on every path, and a failure of close counts as a failed write,
    // since some file systems report write errors only then.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            hook = state.beforeRename;
        }
        if (hook) hook(tmp);
    }
    if (error == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(tmp.c_str());
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Released only after the rename or the unlink; earlier, a removal of leftovers could take
        // the temporary file before it got its final name.
        state.writing.erase(inUse);
    }
    if (error != 0) {
        noteFileWrite(path, error);
        errno = error;
        return false;
    }
    if (sync == FileSync::Durable) syncFolder(folder);
    noteFileWrite(path, 0);
    return true;
}

size_t removeAtomicWriteLeftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    WriteState& state = writeState();
    size_t removed = 0;
    while (dirent* e = ::readdir(dir)) {
        if (!isAtomicTempName(e->d_name)) continue;
        // Held across the check and the unlink, and taken anew for each candidate, so a write
        // cannot begin using a file between the two and writers wait only briefly.
        std::lock_guard<std::mutex> guard(state.lock);
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (state.writing.count({st.st_dev, st.st_ino}) != 0) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    if (removed > 0) syncFolder(folder);
    return removed;
}

bool removeFileDurably(const std::string& path) {
    // A file that is already missing counts as removed, and the folder is still flushed, which
    // makes an earlier unflushed removal last too.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    syncFolder(folderOf(path));
    return true;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    FileRead r = readFile(path);
    if (r.status != FileRead::Status::Read) return std::nullopt;
    return std::move(r.contents);
}

FileRead readFile(const std::string& path, Links links) {
    FileRead r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == Links::NoFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        r.error = errno;
        // Only ENOENT means missing. Any other error, such as EACCES or ELOOP, means something is
        // there that the caller must not treat as empty.
        r.status = errno == ENOENT ? FileRead::Status::Missing : FileRead::Status::Unreadable;
        return r;
    }
    // Asked after the open succeeded, so a missing file is still reported as Missing while a fault
    // is set.
    if (const int fault = readFaultFor(path)) {
        r.error = fault;
        r.status = FileRead::Status::Unreadable;
        ::close(fd);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A folder opens but is no file's contents.
        r.error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        r.status = FileRead::Status::Unreadable;
        ::close(fd);
        return r;
    }
    // The size is only a hint for the allocation; the loop reads until read returns 0, so a file
    // that grows or reports size 0 is still read to its end.
    if (st.st_size > 0) r.contents.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = errno;
            r.status = FileRead::Status::Unreadable;
            // Drops the part read so far, so that contents is never a truncated file.
            r.contents.clear();
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        r.contents.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    r.status = FileRead::Status::Read;
    return r;
}

std::optional<std::string> moveAsideDamaged(const std::string& path, std::string_view why) {
    char stamp[32] = {};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    struct stat st {};
    // rename would replace an existing file, so a free name is looked for first: a second damaged
    // copy within the same UTC second gets "-2", the next "-3". lstat also counts a dangling
    // symbolic link as taken.
    for (int n = 2; ::lstat(target.c_str(), &st) == 0 && n < 1000; ++n)
        target = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        Console::log("Could not move the damaged file " + path + " aside (" + std::string(why) +
                     "): " + std::strerror(errno) + "; it is left as it is and not written over");
        return std::nullopt;
    }
    syncFolder(folderOf(path));
    Console::log("Moved the damaged file " + path + " aside to " + target + " (" + std::string(why) + ")");
    return target;
}

bool makeFolders(const std::string& path, mode_t mode) {
    // The common case: the folder exists, gets its mode and no parent is touched.
    if (setFolderMode(path, mode)) return true;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Parents first; each folder made here gets its mode set, since mkdir's is masked by the umask.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), mode) == 0) {
            setFolderMode(part, mode);
        } else if (const int error = errno; error != EEXIST) {
            // mkdir can fail for other reasons than EEXIST on a folder that exists, for instance
            // on a read-only volume, so any existing folder is accepted. The first error is kept
            // because stat may overwrite errno.
            struct stat st {};
            if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                errno = error;
                return false;
            }
        }
        if (end == std::string::npos) break;
    }
    // EEXIST was accepted above without looking, so the last part may be a plain file; stat
    // follows links, so a link to a folder passes with its mode unchanged.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace kivo

#include "platform/foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/foundation/Console.h"

namespace kivo {
namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

struct WriteState {
    std::mutex lock;
    std::set<std::string> failing;  // files whose last write failed and was logged
    WriteFault fault;
};

WriteState& writeState() {
    static auto* state = new WriteState;  // never destroyed: writers may run during exit
    return *state;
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
        if (!state.failing.insert(path).second) return;
    }
    Console::log("Could not write " + path + ": " + std::strerror(error) +
                 "; what it holds is kept in memory and written again later");
}

void setWriteFaultForTesting(WriteFault fault) {
    WriteState& state = writeState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.fault = std::move(fault);
    if (!state.fault) state.failing.clear();
}

int writeFaultFor(const std::string& path) {
    WriteState& state = writeState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.fault ? state.fault(path) : 0;
}

bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFileAndFolder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return syncFolder(folderOf(path)) && ok;
}

bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode, FileSync sync) {
    if (const int fault = writeFaultFor(path)) {
        noteFileWrite(path, fault);
        errno = fault;
        return false;
    }
    const std::string folder = folderOf(path);
    std::string tmp = folder + "/" + std::string(kAtomicTempPrefix) + "XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        noteFileWrite(path, error);
        errno = error;
        return false;
    }
    const char* p = contents.data();
    size_t left = contents.size();
    int error = 0;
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
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && sync == FileSync::Durable && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(tmp.c_str());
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
    size_t removed = 0;
    while (dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.substr(0, kAtomicTempPrefix.size()) != kAtomicTempPrefix) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    if (removed > 0) syncFolder(folder);
    return removed;
}

bool removeFileDurably(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    syncFolder(folderOf(path));
    return true;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    FileRead r = readFile(path);
    if (r.status != FileRead::Status::Read) return std::nullopt;
    return std::move(r.contents);
}

FileRead readFile(const std::string& path) {
    FileRead r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        r.status = errno == ENOENT ? FileRead::Status::Missing : FileRead::Status::Unreadable;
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
    if (st.st_size > 0) r.contents.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = errno;
            r.status = FileRead::Status::Unreadable;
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
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (std::filesystem::is_directory(path, ec)) {
        ::chmod(path.c_str(), mode);
        return true;
    }
    return false;
}

}  // namespace kivo

/*
 * Answers questions about the device from four sources: the bundle's profile list, the locale
 * environment variables, uname, and the /proc records for memory and threads. Values set by the
 * app or a test are looked up first and win over what would be read. All settings and caches sit
 * in one State behind one mutex, which is released while files are read. Thread usage depends on
 * earlier calls, because each call leaves samples that the next one measures against.
 */
#include "platform/uikit/DeviceInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

// What the last rated look at a thread saw. The start time is kept because the kernel may give an
// ended thread's id to a new one.
struct PreviousSample {
    uint64_t startTicks = 0;
    uint64_t ticks = 0;
    double uptime = 0;
    int usage = 0;
};

// The mutex guards every other field. An empty optional means that nothing was set or cached, so
// the value is worked out from its source.
struct State {
    std::mutex mutex;
    std::optional<DeviceProfile> installedProfile;
    std::optional<DeviceProfile> bundleProfile;
    std::optional<std::vector<std::string>> languages;
    std::optional<std::string> localeIdentifier;
    std::string procRoot = "/proc";
    std::map<int, PreviousSample> samples;
};

State& state() {
    // Allocated once and never deleted, so threads still running at exit, or static destructors,
    // can use it.
    static State* s = new State();
    return *s;
}

// Returns a copy, so callers read files without holding the lock.
std::string procRoot() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.procRoot;
}

std::string trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string firstEnv(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset and the next name is tried.
        if (value && *value) return value;
    }
    return "";
}

struct PosixLocale {
    std::string language;
    std::string region;
    std::string modifier;
    bool portable = false;  // "C" or "POSIX"
};

// Takes "language_REGION.charset@modifier" apart from the end: "sr_RS.UTF-8@latin" gives "sr",
// "RS" and "latin", and the charset is dropped. Missing parts stay empty.
PosixLocale splitPosixLocale(std::string_view text) {
    PosixLocale out;
    std::string s = trim(text);
    std::string modifier;
    if (size_t at = s.find('@'); at != std::string::npos) {
        out.modifier = lower(s.substr(at + 1));
        s.erase(at);
    }
    if (size_t dot = s.find('.'); dot != std::string::npos) s.erase(dot);
    if (s == "C" || s == "POSIX") {
        out.portable = true;
        return out;
    }
    size_t sep = s.find('_');
    out.language = lower(s.substr(0, sep));
    if (sep != std::string::npos) out.region = upper(s.substr(sep + 1));
    return out;
}

// Two letters, as in "US", or three digits, as in "419".
bool isRegionCode(const std::string& region) {
    if (region.size() == 2)
        return std::isalpha(static_cast<unsigned char>(region[0])) &&
               std::isalpha(static_cast<unsigned char>(region[1]));
    if (region.size() == 3) {
        for (char c : region) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
    return false;
}

// Gives nothing for a missing key, another type, a negative or non-finite number, and for zero
// unless allowZero is set, so the caller can keep its default.
std::optional<double> positiveNumber(const Json& dict, const char* key, bool allowZero) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    if (!std::isfinite(v) || v < 0 || (v == 0 && !allowZero)) return std::nullopt;
    return v;
}

std::optional<std::string> textOf(const Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<double> readUptime(const std::string& root) {
    auto text = readWholeFile(root + "/uptime");
    if (!text) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text->c_str(), &end);
    // No characters consumed means that the text does not begin with a number.
    if (end == text->c_str()) return std::nullopt;
    return v;
}

// A /proc record, with the reason when it cannot be read.
std::optional<std::string> readRecord(const std::string& path, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    std::string out;
    char buf[1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved before close, which may overwrite errno.
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

struct ThreadStat {
    char state = '?';
    uint64_t ticks = 0;
    uint64_t startTicks = 0;
};

// The fields after the command name, which may itself hold spaces and parentheses.
std::optional<ThreadStat> parseStat(const std::string& text) {
    // The search runs from the end: in "7 (a) b) S 1" the name is "a) b", and stopping at the
    // first parenthesis would shift every field after it.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream in(text.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    // Fields 3 (state), 14 (utime), 15 (stime) and 22 (starttime) of the record.
    if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
    ThreadStat out;
    out.state = fields[0][0];
    char* end = nullptr;
    auto number = [&](const std::string& f, uint64_t& v) {
        // strtoull reports overflow only through errno and leaves it untouched on success, so an
        // old error has to be cleared first.
        errno = 0;
        v = std::strtoull(f.c_str(), &end, 10);
        return errno == 0 && end != f.c_str() && *end == '\0';
    };
    // The list starts at field 3 of the record, so field n is at index n - 3: 14, 15 and 22 are at
    // 11, 12 and 19.
    uint64_t utime = 0, stime = 0;
    if (!number(fields[11], utime) || !number(fields[12], stime) || !number(fields[19], out.startTicks)) {
        return std::nullopt;
    }
    out.ticks = utime + stime;
    return out;
}

}  // namespace

// Each key is judged alone: a missing or unusable one leaves that member at its default and does
// not affect the rest.
DeviceProfile DeviceProfile::fromPropertyList(const Json& dictionary) {
    DeviceProfile p;
    if (!dictionary.is_object()) return p;
    if (auto v = positiveNumber(dictionary, "ScreenWidth", false)) p.screenWidth = *v;
    if (auto v = positiveNumber(dictionary, "ScreenHeight", false)) p.screenHeight = *v;
    if (auto v = positiveNumber(dictionary, "ScreenScale", false)) p.screenScale = *v;
    // Zero is accepted here, unlike for the sizes and the scale: a screen may have no inset.
    if (auto v = positiveNumber(dictionary, "SafeAreaBottomInset", true)) p.safeAreaBottomInset = *v;
    if (auto idiom = textOf(dictionary, "Idiom")) {
        if (*idiom == "pad") p.idiom = UIUserInterfaceIdiom::Pad;
        if (*idiom == "phone") p.idiom = UIUserInterfaceIdiom::Phone;
    }
    if (auto o = textOf(dictionary, "Orientation")) {
        if (*o == "portrait") p.orientation = UIInterfaceOrientation::Portrait;
        if (*o == "portraitUpsideDown") p.orientation = UIInterfaceOrientation::PortraitUpsideDown;
        if (*o == "landscapeLeft") p.orientation = UIInterfaceOrientation::LandscapeLeft;
        if (*o == "landscapeRight") p.orientation = UIInterfaceOrientation::LandscapeRight;
    }
    return p;
}

// An installed profile wins over the bundle's, which is read on first use and then cached. The
// read happens between two locked sections, so both fields are checked again afterwards.
DeviceProfile DeviceInfo::profile() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.installedProfile) return *s.installedProfile;
        if (s.bundleProfile) return *s.bundleProfile;
    }
    DeviceProfile read;
    if (auto plist = Bundle::propertyList("DeviceProfile")) read = DeviceProfile::fromPropertyList(*plist);
    std::lock_guard lock(s.mutex);
    if (s.installedProfile) return *s.installedProfile;
    // When two threads read at once, the first to get here sets the cached profile and both return
    // that one.
    if (!s.bundleProfile) s.bundleProfile = read;
    return *s.bundleProfile;
}

// Passing nothing uncovers the bundle's profile again; its cached copy is not touched here.
void DeviceInfo::setProfile(std::optional<DeviceProfile> profile) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.installedProfile = std::move(profile);
}

void DeviceInfo::reloadProfile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Only drops the cache; the next profile() call that finds nothing installed reads the list
    // again.
    s.bundleProfile.reset();
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] {
    DeviceInfo::setProfile(std::nullopt);
    DeviceInfo::reloadProfile();
});

std::string DeviceInfo::machine() {
    struct utsname u {};
    // An empty string tells the caller that the name could not be had.
    if (::uname(&u) != 0) return "";
    return u.machine;
}

// Examples: "zh_TW.UTF-8" becomes "zh-Hant-TW", "sr_RS@latin" becomes "sr-Latn-RS", and "C"
// becomes "en". A text without a language gives "", which callers treat as no answer.
std::string DeviceInfo::languageTagFromPosixLocale(std::string_view locale) {
    PosixLocale p = splitPosixLocale(locale);
    if (p.portable) return "en";
    if (p.language.empty()) return "";
    std::string script;
    if (p.modifier == "latin") script = "Latn";
    // For Chinese the region decides the script and replaces one taken from the modifier; without
    // a region it is "Hans".
    if (p.modifier == "cyrillic") script = "Cyrl";
    if (p.language == "zh")
        script = (p.region == "TW" || p.region == "HK" || p.region == "MO") ? "Hant" : "Hans";
    std::string tag = p.language;
    if (!script.empty()) tag += "-" + script;
    if (!p.region.empty()) tag += "-" + p.region;
    return tag;
}

// The order is the list that was set, then LANGUAGE, then the locale variables. LANGUAGE may name
// several by preference: "de_DE:en" gives "de-DE" and "en".
std::vector<std::string> DeviceInfo::preferredLanguages() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.languages) return *s.languages;
    }
    std::vector<std::string> out;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string tag = languageTagFromPosixLocale(rest.substr(0, colon));
            // Skips empty entries, such as the middle one of "de::en".
            if (!tag.empty()) out.push_back(tag);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (out.empty()) {
        std::string tag = languageTagFromPosixLocale(firstEnv({"LC_ALL", "LC_MESSAGES", "LANG"}));
        // Without a list that was set, the result has at least one entry.
        out.push_back(tag.empty() ? "en" : tag);
    }
    return out;
}

void DeviceInfo::setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.languages = std::move(languages);
}

std::string DeviceInfo::currentLocaleIdentifier() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.localeIdentifier) return *s.localeIdentifier;
    }
    PosixLocale p = splitPosixLocale(firstEnv({"LC_ALL", "LC_MESSAGES", "LANG"}));
    if (p.portable || p.language.empty()) return "en";
    // Joined with an underscore, and the modifier is dropped: "sr_RS@latin" gives "sr_RS".
    return p.region.empty() ? p.language : p.language + "_" + p.region;
}

void DeviceInfo::setCurrentLocaleIdentifier(std::optional<std::string> identifier) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.localeIdentifier = std::move(identifier);
}

std::optional<std::string> DeviceInfo::currentCountryCode() {
    std::string id = currentLocaleIdentifier();
    size_t sep = id.find('_');
    if (sep == std::string::npos) return std::nullopt;
    std::string region = id.substr(sep + 1);
    // Cuts what follows the region: "en_US_POSIX" gives "US".
    if (size_t next = region.find('_'); next != std::string::npos) region.erase(next);
    if (!isRegionCode(region)) return std::nullopt;
    return upper(region);
}

std::optional<uint64_t> DeviceInfo::residentMemoryBytes() {
    const std::string root = procRoot();
    const long page = ::sysconf(_SC_PAGESIZE);
    if (auto statm = readWholeFile(root + "/self/statm"); statm && page > 0) {
        std::istringstream in(*statm);
        uint64_t size = 0, resident = 0;
        // The second number of statm is the resident size in pages: 2500 pages of 4096 bytes are
        // 10240000 bytes.
        if (in >> size >> resident) return resident * static_cast<uint64_t>(page);
    }
    if (auto status = readWholeFile(root + "/self/status")) {
        std::istringstream in(*status);
        for (std::string line; std::getline(in, line);) {
            // The fallback when statm gives no answer. This line counts in units of 1024 bytes, so
            // "VmRSS: 10000 kB" is 10240000 bytes.
            if (line.rfind("VmRSS:", 0) != 0) continue;
            std::istringstream fields(line.substr(6));
            uint64_t kb = 0;
            std::string unit;
            if (fields >> kb >> unit && unit == "kB") return kb * 1024;
        }
    }
    return std::nullopt;
}

// Gives a usage from 0 to 1000 for each thread that could be read. An unreadable or malformed
// record gives up the whole answer, while a thread that ended during the walk is just left out.
std::optional<std::vector<ThreadUsage>> DeviceInfo::threadUsages() {
    const std::string root = procRoot();
    const std::string taskFolder = root + "/self/task";
    const long hz = ::sysconf(_SC_CLK_TCK);
    // Read once, before the threads, so that all of them are rated against the same moment.
    auto uptime = readUptime(root);
    if (hz <= 0 || !uptime) return std::nullopt;

    DIR* dir = ::opendir(taskFolder.c_str());
    if (!dir) return std::nullopt;
    std::vector<int> tids;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long tid = std::strtol(e->d_name, &end, 10);
        // Takes only names that are whole positive numbers, which leaves out "." and "..".
        if (end != e->d_name && *end == '\0' && tid > 0) tids.push_back(static_cast<int>(tid));
    }
    ::closedir(dir);
    if (tids.empty()) return std::nullopt;

    std::vector<std::pair<int, ThreadStat>> stats;
    for (int tid : tids) {
        const std::string path = taskFolder + "/" + std::to_string(tid) + "/stat";
        int error = 0;
        auto text = readRecord(path, error);
        if (!text) {
            if (error == ENOENT || error == ESRCH) continue;  // the thread has ended meanwhile
            return std::nullopt;
        }
        auto stat = parseStat(*text);
        if (!stat) return std::nullopt;
        stats.emplace_back(tid, *stat);
    }

    // A recent rate needs a previous look at the thread; a short interval keeps the last rate,
    // and a thread seen for the first time is rated over its whole life.
    constexpr double kShortestInterval = 0.1;
    const double tick = 1.0 / static_cast<double>(hz);
    std::vector<ThreadUsage> out;
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Built afresh from the threads seen now, so samples of ended threads do not pile up.
    std::map<int, PreviousSample> next;
    for (const auto& [tid, stat] : stats) {
        PreviousSample sample{stat.startTicks, stat.ticks, *uptime, 0};
        auto prev = s.samples.find(tid);
        // The same id with another start time is a different thread, whose ticks cannot be
        // compared with the old ones.
        if (prev != s.samples.end() && prev->second.startTicks == stat.startTicks) {
            const double interval = *uptime - prev->second.uptime;
            if (interval >= kShortestInterval) {
                // With 100 ticks a second, 30 new ticks over 2 seconds are 0.3 / 2 * 1000 = 150.
                // The min keeps the unsigned difference at zero should the count ever be lower
                // than before.
                const double busy =
                    static_cast<double>(stat.ticks - std::min(stat.ticks, prev->second.ticks)) * tick;
                sample.usage = static_cast<int>(std::lround(busy / interval * 1000.0));
            } else {
                // Keeps the whole old sample, not just its rate. Storing the new uptime would
                // restart the interval, and a caller asking every 50 ms would never reach the
                // shortest one.
                sample = prev->second;
            }
        } else {
            // A start at tick 5000 with 100 ticks a second is second 50; at uptime 60 the thread
            // has lived 10 seconds, and 250 ticks make 2.5 / 10 * 1000 = 250.
            const double lived = *uptime - static_cast<double>(stat.startTicks) * tick;
            const double busy = static_cast<double>(stat.ticks) * tick;
            // A thread started after the uptime was read has lived zero or less, which must not
            // become a divisor.
            sample.usage = lived > 0 ? static_cast<int>(std::lround(busy / lived * 1000.0)) : 0;
        }
        // Ticks are coarse and are read slightly after the uptime, so a busy thread can come out
        // above 1000.
        sample.usage = std::clamp(sample.usage, 0, 1000);
        next[tid] = sample;
        out.push_back(ThreadUsage{tid, stat.state == 'I', sample.usage});
    }
    s.samples = std::move(next);
    return out;
}

void DeviceInfo::setProcRoot(std::optional<std::string> root) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.procRoot = root.value_or("/proc");
    // Samples from the old root say nothing about threads under the new one, even where ids match.
    s.samples.clear();
}

}  // namespace kivo

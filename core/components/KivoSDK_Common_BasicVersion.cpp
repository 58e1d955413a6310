/*
 * Stores a four-part version with its tag and checks it against a version that another component
 * requires. Both sides are compared as dotted texts, split at the points and read as numbers from
 * left to right. A version that is too low gives false and is also reported through the facade,
 * once as an SDK error and once as an SDK event.
 */
#include "core/components/KivoSDK_Common_BasicVersion.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/KivoSDK.h"

namespace {

// What a version lower than required reports: an SDK error and an SDK event.
constexpr int kVersionMismatchError = 10002;
constexpr int kVersionMismatchEvent = 10003;

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
std::vector<std::string> splitAtPoints(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t point = text.find('.', start);
        parts.push_back(text.substr(start, point == std::string::npos ? std::string::npos : point - start));
        if (point == std::string::npos) return parts;
        start = point + 1;
    }
}

std::string fourParts(int32_t a, int32_t b, int32_t c, int32_t d) {
    return kivo::decimal(a) + "." + kivo::decimal(b) + "." + kivo::decimal(c) + "." + kivo::decimal(d);
}

}  // namespace

void KivoSDK_Common_BasicVersion::initVersionWithMajorV(int32_t majorV, int32_t minorV, int32_t buildV,
                                                        int32_t fixV, kivo::OptText componentTag) {
    majorVersion_ = majorV;
    minorVersion_ = minorV;
    buildVersion_ = buildV;
    fixVersion_ = fixV;
    componentTap_ = std::move(componentTag);
}

std::string KivoSDK_Common_BasicVersion::getVersion() const {
    return fourParts(majorVersion_, minorVersion_, buildVersion_, fixVersion_);
}

int32_t KivoSDK_Common_BasicVersion::partValue(const std::string& part) {
    int64_t value = kivo::longLongValue(part);
    // Clamped before narrowing, since a plain cast would wrap: 4294967297 would turn into 1 and
    // pass for a low version.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int KivoSDK_Common_BasicVersion::compareVersion(const std::string& version) const {
    const auto mine = splitAtPoints(getVersion());
    const auto theirs = splitAtPoints(version);
    const size_t count = std::max(mine.size(), theirs.size());
    for (size_t i = 0; i < count; ++i) {
        int32_t a = i < mine.size() ? partValue(mine[i]) : 0;
        int32_t b = i < theirs.size() ? partValue(theirs[i]) : 0;
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

bool KivoSDK_Common_BasicVersion::judgeVersionIsEnoughWithMajorV(int32_t majorV, int32_t minorV,
                                                                 int32_t buildV, int32_t fixV,
                                                                 const kivo::OptText& componentTag) const {
    const std::string required = fourParts(majorV, minorV, buildV, fixV);
    // An equal or higher version is enough; just the result -1 leads to a report.
    if (compareVersion(required) != -1) return true;
    dealDependenceLibVersionFail(required, componentTag);
    return false;
}

void KivoSDK_Common_BasicVersion::dealDependenceLibVersionFail(const std::string& requiredVersion,
                                                               const kivo::OptText& componentTag) const {
    // The object's own tag names the component that is too old, while componentTag names the one
    // that depends on it.
    const std::string tag = kivo::orNull(componentTap_);
    const std::string mismatch = "【" + kivo::orNull(componentTag) + "】依赖【" + tag +
                                 "】组件版本号不匹配。 当前【" + tag + "】组件版本号：" + getVersion() +
                                 "低于" + requiredVersion;
    KivoSDK::ShareInstance().onSDKError(kVersionMismatchError, mismatch);
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
        kVersionMismatchEvent,
        "【ComLib_Component_Dependence】【Fail】版本依赖关系错误信息：项目未集成" + mismatch + "组件");
}

std::string KivoSDK_Common_BasicVersion::versionLine() const {
    return kivo::orNull(componentTap_) + " Version:--> " + getVersion();
}

void KivoSDK_Common_BasicVersion::printVersion() const {
    [[maybe_unused]] const std::string line = versionLine();
}

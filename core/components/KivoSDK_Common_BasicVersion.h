#pragma once

#include <cstdint>
#include <string>

#include "core/tools/Object.h"
#include "core/tools/Values.h"

// A four-part component version with its component tag.
class KivoSDK_Common_BasicVersion : public virtual kivo::Object {
public:
    void initVersionWithMajorV(int32_t majorV, int32_t minorV, int32_t buildV, int32_t fixV,
                               kivo::OptText componentTag);

    int32_t getMajorVersion() const { return majorVersion_; }
    int32_t getMinorVersion() const { return minorVersion_; }
    int32_t getBuildVersion() const { return buildVersion_; }
    int32_t getFixVersion() const { return fixVersion_; }
    const kivo::OptText& getComponentTag() const { return componentTap_; }
    // "major.minor.build.fix".
    std::string getVersion() const;

    // -1, 0 or 1 as this version is lower than, equal to or higher than version; parts compare as
    // integers, a missing part counting as 0.
    int compareVersion(const std::string& version) const;
    // False (after reporting the mismatch) when this version is lower than the required one.
    bool judgeVersionIsEnoughWithMajorV(int32_t majorV, int32_t minorV, int32_t buildV, int32_t fixV,
                                        const kivo::OptText& componentTag) const;
    // Reports that the component componentTag needs at least requiredVersion of this component.
    void dealDependenceLibVersionFail(const std::string& requiredVersion,
                                      const kivo::OptText& componentTag) const;
    // "<tag> Version:--> major.minor.build.fix".
    std::string versionLine() const;
    // Formats the version line for a debugger; nothing is printed.
    void printVersion() const;

    // A version part read from its leading digits, as the parts of a version text are.
    static int32_t partValue(const std::string& part);

private:
    int32_t majorVersion_ = 0;
    int32_t minorVersion_ = 0;
    int32_t buildVersion_ = 0;
    int32_t fixVersion_ = 0;
    kivo::OptText componentTap_;
};

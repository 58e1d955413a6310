#pragma once

#include <memory>

#include "core/components/KivoSDK_Common_BasicVersion.h"

// The version a component builds in b_initVersion.
class KivoSDK_ComponentVersion : public KivoSDK_Common_BasicVersion {
public:
    static std::shared_ptr<KivoSDK_ComponentVersion> make(int32_t majorV, int32_t minorV, int32_t buildV,
                                                          int32_t fixV, kivo::OptText componentTag) {
        auto version = std::make_shared<KivoSDK_ComponentVersion>();
        version->initVersionWithMajorV(majorV, minorV, buildV, fixV, std::move(componentTag));
        return version;
    }
};

#pragma once

#include <memory>

#include "core/components/KivoSDK_Common_BasicVersion.h"

// The version of the SDK core, filed under the tag "KivoSDK_Common".
class KivoSDK_CommonVersion : public KivoSDK_Common_BasicVersion {
public:
    static KivoSDK_CommonVersion& ShareInstance();
    // The same singleton, for lists that hold version objects.
    static std::shared_ptr<KivoSDK_CommonVersion> sharedPointer();

private:
    KivoSDK_CommonVersion() = default;
};

inline const std::string& KivoSDK_Common_Tag = *new std::string("KivoSDK_Common");

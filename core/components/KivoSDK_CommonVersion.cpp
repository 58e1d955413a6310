#include "core/components/KivoSDK_CommonVersion.h"

std::shared_ptr<KivoSDK_CommonVersion> KivoSDK_CommonVersion::sharedPointer() {
    static const auto* version = new std::shared_ptr<KivoSDK_CommonVersion>([] {
        std::shared_ptr<KivoSDK_CommonVersion> v(new KivoSDK_CommonVersion());
        v->initVersionWithMajorV(0, 1, 23, 1, KivoSDK_Common_Tag);
        return v;
    }());
    return *version;
}

KivoSDK_CommonVersion& KivoSDK_CommonVersion::ShareInstance() {
    return *sharedPointer();
}

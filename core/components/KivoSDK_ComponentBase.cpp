#include "core/components/KivoSDK_ComponentBase.h"

#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"

KivoSDK_ComponentBase::~KivoSDK_ComponentBase() {
    kivo::NotificationCenter::defaultCenter().removeObserver(static_cast<const kivo::Object*>(this));
}

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_ComponentBase::getComponentVersion() {
    {
        std::lock_guard lock(versionMutex_);
        if (componentVersion_) return componentVersion_;
    }
    auto built = b_initVersion();
    if (built) built->printVersion();
    std::lock_guard lock(versionMutex_);
    if (!componentVersion_) componentVersion_ = std::move(built);
    return componentVersion_;
}

bool KivoSDK_ComponentBase::comAdapterDependenceLibVersion(const Requirements& requirements,
                                                           const kivo::OptText& componentName) {
    for (const auto& [tag, required] : requirements) {
        std::vector<int32_t> parts;
        size_t start = 0;
        while (parts.size() < 4) {
            size_t point = required.find('.', start);
            parts.push_back(KivoSDK_Common_BasicVersion::partValue(required.substr(start, point - start)));
            if (point == std::string::npos) break;
            start = point + 1;
        }
        // A version text of fewer than four parts fails without a report of its own.
        if (parts.size() < 4) return false;

        auto installed = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(tag);
        if (!installed) return false;
        if (!installed->judgeVersionIsEnoughWithMajorV(parts[0], parts[1], parts[2], parts[3],
                                                       componentName)) {
            return false;
        }
    }
    return true;
}

void KivoSDK_ComponentBase::registerDealersNamed(std::initializer_list<const char*> classNames) {
    for (const char* name : classNames) {
        auto dealer = kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(name);
        if (!dealer) {
            auto version = getComponentVersion();
            kivo::Console::log((version ? kivo::orNull(version->getComponentTag()) : std::string("KivoSDK")) +
                               ": no handler class " + name);
            continue;
        }
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
    }
}

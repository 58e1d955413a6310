#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/tools/ClassRegistry.h"
#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// Finds, files, checks and initialises the components; process-wide, never cleared but by
// resetForTesting between tests.
class KivoSDK_ComponentMgr {
public:
    // Runs once per process: creates one object of every direct subclass of KivoSDK_ComponentBase,
    // checks each one's requirements and initialises those that pass. True when every component
    // passed; a later call repeats nothing and returns the same.
    static bool registeredComponet();

    // SDK events of the start-up.
    static constexpr int kEventInitFailed = 10002;     // a component failed its requirements
    static constexpr int kEventNotIntegrated = 10004;  // no component under the tag asked for
    static constexpr int kEventComponentInfo = 10005;  // the info list, 5 s after the start-up
    // Where the components are discovered: the process's class list unless a test gives its own
    // (nullptr restores the process's). The registry must outlive the registration.
    static void setClassRegistry(const kivo::ClassRegistry* registry);

    // Appends {"status", "version", "tag"} to the info list and posts it, unless the tag marks an
    // auxiliary ("_Assist") component.
    static void recordComponetInfo(const std::shared_ptr<KivoSDK_Common_BasicVersion>& version,
                                   bool initStatus);

    // "KivoSDK_Common" gives the core's version; other tags the registered component's, or nothing.
    static std::shared_ptr<KivoSDK_Common_BasicVersion> getComponentVersionWithComponentTag(
        const kivo::OptText& tag);
    // Nothing for a blank tag; nothing and event 10004 for a tag no component is filed under.
    static std::shared_ptr<KivoSDK_ComponentBase> getComponentObjWithComponentTag(const kivo::OptText& tag);

    // b_initSDK of every component; always true.
    static bool initThirdSDK();

    // The info list (a JSON array), running the registration first when there is none yet.
    static kivo::Json getComponentInfo();

    // Forgets the registration, the components (which end their subscriptions as they go) and the
    // info list, and discovers from the process's class list again, as in a new process. Only
    // between tests.
    static void resetForTesting();
};

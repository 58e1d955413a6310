#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/components/KivoSDK_ComponentVersion.h"
#include "core/tools/ClassRegistry.h"
#include "core/tools/Object.h"

// Base of every component. A component is a class derived directly from this one, declared with
// KIVO_DECLARE_CLASS(T, KivoSDK_ComponentBase) and registered with KIVO_REGISTER_CLASS(T); the
// component manager creates one object of each at start-up.
class KivoSDK_ComponentBase : public virtual kivo::Object {
    KIVO_DECLARE_CLASS(KivoSDK_ComponentBase, kivo::Object)

    // Ends every subscription the component made under its own object (lifecycle, delegate, common
    // and analytic listeners, notifications), so that none outlives it.
    ~KivoSDK_ComponentBase() override;

    // Required versions by component tag, checked in this order.
    using Requirements = std::vector<std::pair<std::string, std::string>>;

    // Registers the component's handlers and listeners; runs once, after the dependency check
    // passed. The result is not used.
    virtual bool b_InitData() { return false; }
    // Starts the component's partner client library (kivo/initSDK). The result is not used.
    virtual bool b_initSDK() { return true; }
    // The component's tag and version.
    virtual std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() { return nullptr; }
    // Whether the components this one needs are present in the required versions; only a
    // component that answers true is initialised.
    virtual bool b_adapterDependenceLibVersion() { return false; }

    // Built by b_initVersion at the first call.
    std::shared_ptr<KivoSDK_ComponentVersion> getComponentVersion();
    std::shared_ptr<KivoSDK_ComponentVersion> o_componentVersion() { return getComponentVersion(); }

    // True when every listed component is present in at least its version; componentName is the
    // asking component's tag, for the reports.
    static bool comAdapterDependenceLibVersion(const Requirements& requirements,
                                               const kivo::OptText& componentName);

private:
    std::mutex versionMutex_;
    std::shared_ptr<KivoSDK_ComponentVersion> componentVersion_;
};

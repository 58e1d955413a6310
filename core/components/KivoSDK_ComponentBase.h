#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/components/KivoSDK_ComponentVersion.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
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

    // Creates one handler of each class, in this order, from its name in the class registry and
    // registers it with the dispatcher. The names come from the classes themselves, so a renamed
    // handler breaks the build; one that never joined the registry is logged.
    template <class... Dealers>
    void registerDealers() {
        static_assert((std::is_base_of_v<KivoSDK_MsgSubDealer_Protocol, Dealers> && ...),
                      "a handler is a KivoSDK_MsgSubDealer_Protocol");
        static_assert((std::is_same_v<typename Dealers::KivoSelf, Dealers> && ...),
                      "declare each handler with KIVO_DECLARE_CLASS, or it takes its base's name");
        registerDealersNamed({Dealers::kivoClassName()...});
    }

private:
    void registerDealersNamed(std::initializer_list<const char*> classNames);

    std::mutex versionMutex_;
    std::shared_ptr<KivoSDK_ComponentVersion> componentVersion_;
};

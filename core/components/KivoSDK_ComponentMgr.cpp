#include "core/components/KivoSDK_ComponentMgr.h"

#include <mutex>
#include <utility>
#include <vector>

#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_RunTime.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

using ComponentPtr = std::shared_ptr<KivoSDK_ComponentBase>;

// Written during launch; read later from request threads (sys/version, kivo/initSDK).
struct Registry {
    std::mutex mutex;
    bool ran = false;
    bool registered = false;
    // Tag to component, in filing order; a later object with the same tag takes the earlier's place.
    std::vector<std::pair<std::string, ComponentPtr>> components;
    std::optional<Json> infoList;
    const kivo::ClassRegistry* classRegistry = nullptr;
};

Registry& state() {
    static Registry* registry = new Registry();
    return *registry;
}

void sendEvent(int code, const std::string& text) {
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(code, text);
}

void fileComponent(std::vector<std::pair<std::string, ComponentPtr>>& map, const std::string& tag,
                   ComponentPtr component) {
    for (auto& entry : map) {
        if (entry.first == tag) {
            entry.second = std::move(component);
            return;
        }
    }
    map.emplace_back(tag, std::move(component));
}

std::vector<std::pair<std::string, ComponentPtr>> createComponents(const kivo::ClassRegistry& registry) {
    std::vector<std::pair<std::string, ComponentPtr>> map;
    for (const std::string& name : KivoSDK_Tool_RunTime::findSubClass<KivoSDK_ComponentBase>(registry)) {
        auto component = registry.createAs<KivoSDK_ComponentBase>(name);
        if (!component) {
            kivo::Console::log("KivoSDK_ComponentMgr: " + name + " cannot be created as a component");
            continue;
        }
        auto version = component->getComponentVersion();
        if (!version || !version->getComponentTag()) {
            kivo::Console::log("KivoSDK_ComponentMgr: " + name + " has no component version and is left out");
            continue;
        }
        fileComponent(map, *version->getComponentTag(), std::move(component));
    }
    return map;
}

}  // namespace

void KivoSDK_ComponentMgr::setClassRegistry(const kivo::ClassRegistry* registry) {
    std::lock_guard lock(state().mutex);
    state().classRegistry = registry;
}

bool KivoSDK_ComponentMgr::registeredComponet() {
    Registry& s = state();
    const kivo::ClassRegistry* registry;
    {
        std::lock_guard lock(s.mutex);
        if (s.ran) return s.registered;
        s.ran = true;
        s.registered = true;
        registry = s.classRegistry ? s.classRegistry : &kivo::ClassRegistry::shared();
    }

    auto components = createComponents(*registry);
    std::vector<std::string> tags;
    {
        std::lock_guard lock(s.mutex);
        s.components = components;
        for (const auto& entry : s.components) tags.push_back(entry.first);
    }

    for (const std::string& tag : tags) {
        auto component = getComponentObjWithComponentTag(tag);
        bool passed = component && component->b_adapterDependenceLibVersion();
        if (passed) {
            component->b_InitData();
        } else {
            {
                std::lock_guard lock(s.mutex);
                s.registered = false;
            }
            kivo::MainQueue::shared().after(3.0, [tag] {
                sendEvent(kEventInitFailed,
                          "【ComLib_Component_Init】【Fail】错误信息：组件 " + tag + "初始化失败请检查");
            });
        }
        recordComponetInfo(component ? component->getComponentVersion() : nullptr, passed);
    }
    recordComponetInfo(KivoSDK_CommonVersion::sharedPointer(), true);

    kivo::MainQueue::shared().after(5.0, [] {
        Json list;
        {
            std::lock_guard lock(state().mutex);
            list = state().infoList.value_or(Json::array());
        }
        sendEvent(kEventComponentInfo, KivoSDK_Tool::getJsonStrWithArray(list));
    });

    Json finished;
    bool result;
    {
        std::lock_guard lock(s.mutex);
        finished = s.infoList.value_or(Json::array());
        result = s.registered;
    }
    KivoSDK_Common_Listener::sendComponentInit_Finish(finished);
    return result;
}

void KivoSDK_ComponentMgr::recordComponetInfo(const std::shared_ptr<KivoSDK_Common_BasicVersion>& version,
                                              bool initStatus) {
    const OptText tag = version ? version->getComponentTag() : std::nullopt;
    Json record;
    {
        std::lock_guard lock(state().mutex);
        auto& list = state().infoList;
        if (!list) list = Json::array();
        // Auxiliary components work like the others but stay out of the list.
        if (tag && tag->find("_Assist") != std::string::npos) return;
        record = Json{{"status", kivo::decimal(initStatus ? 1 : 0)},
                      {"version", version ? version->getVersion() : ""},
                      {"tag", tag.value_or("")}};
        list->push_back(record);
    }
    KivoSDK_Common_Listener::sendComponentInit_Process(record);
}

std::shared_ptr<KivoSDK_Common_BasicVersion> KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(
    const OptText& tag) {
    if (KivoSDK_Tool::isEmpty(tag)) return nullptr;
    if (*tag == KivoSDK_Common_Tag) return KivoSDK_CommonVersion::sharedPointer();
    auto component = getComponentObjWithComponentTag(tag);
    return component ? component->getComponentVersion() : nullptr;
}

std::shared_ptr<KivoSDK_ComponentBase> KivoSDK_ComponentMgr::getComponentObjWithComponentTag(
    const OptText& tag) {
    if (KivoSDK_Tool::isEmpty(tag)) return nullptr;
    {
        std::lock_guard lock(state().mutex);
        for (const auto& [filedTag, component] : state().components) {
            if (filedTag == *tag) return component;
        }
    }
    sendEvent(kEventNotIntegrated, "【ComLib_Component】【Fail】错误信息：项目未集成" + *tag + "组件");
    return nullptr;
}

bool KivoSDK_ComponentMgr::initThirdSDK() {
    std::vector<ComponentPtr> components;
    {
        std::lock_guard lock(state().mutex);
        for (const auto& entry : state().components) components.push_back(entry.second);
    }
    for (const auto& component : components) component->b_initSDK();
    return true;
}

void KivoSDK_ComponentMgr::resetForTesting() {
    std::vector<std::pair<std::string, ComponentPtr>> components;
    {
        std::lock_guard lock(state().mutex);
        components.swap(state().components);
        state().ran = false;
        state().registered = false;
        state().infoList.reset();
        state().classRegistry = nullptr;
    }
    // The components go here, outside the lock: their destructors unsubscribe.
    components.clear();
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Core, [] { KivoSDK_ComponentMgr::resetForTesting(); });

Json KivoSDK_ComponentMgr::getComponentInfo() {
    {
        std::lock_guard lock(state().mutex);
        if (state().infoList) return *state().infoList;
    }
    registeredComponet();
    std::lock_guard lock(state().mutex);
    return state().infoList.value_or(Json::array());
}

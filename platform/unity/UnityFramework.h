#pragma once

#include <memory>
#include <string>

namespace kivo {

// The engine's own application controller: the lifecycle calls the host forwards.
class UnityAppController {
public:
    virtual ~UnityAppController() = default;
    virtual void applicationWillResignActive() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual void applicationWillTerminate() = 0;
};

class UnityFrameworkListener {
public:
    virtual ~UnityFrameworkListener() = default;
    virtual void unityDidUnload() {}
    virtual void unityDidQuit() {}
};

// The engine framework's instance as the host sees it.
class UnityFramework {
public:
    virtual ~UnityFramework() = default;

    virtual UnityAppController* appController() = 0;
    virtual void setExecuteHeader(const void* header) = 0;
    virtual void setDataBundleId(const std::string& bundleId) = 0;
    virtual void registerFrameworkListener(UnityFrameworkListener* listener) = 0;
    virtual void runEmbedded(int argc, char** argv, const std::string* launchOptions) = 0;
    virtual void showUnityWindow() = 0;
    virtual void pause(bool paused) = 0;
    // Delivers a message text to a method of a named engine object; may be called from any thread.
    virtual void sendMessageToGOWithName(const std::string& object, const std::string& method,
                                         const std::string& message) = 0;
};

// An engine with nothing behind it: no application controller, and every call and message goes
// nowhere. Engines that only watch what the SDK sends start from here.
class SilentUnityFramework : public UnityFramework {
public:
    UnityAppController* appController() override { return nullptr; }
    void setExecuteHeader(const void*) override {}
    void setDataBundleId(const std::string&) override {}
    void registerFrameworkListener(UnityFrameworkListener*) override {}
    void runEmbedded(int, char**, const std::string*) override {}
    void showUnityWindow() override {}
    void pause(bool) override {}
    void sendMessageToGOWithName(const std::string&, const std::string&, const std::string&) override {}
};

// Where the loaded engine instance is kept for the bridge: empty until the engine is loaded.
class UnityFrameworkSlot {
public:
    static std::shared_ptr<UnityFramework> get();
    static void set(std::shared_ptr<UnityFramework> framework);
};

}  // namespace kivo

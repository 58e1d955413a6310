#pragma once

#include <memory>
#include <string>

#include "platform/unity/UnityFramework.h"

struct PaliskHostServices;

// Loads the engine framework from the bundle and keeps its instance.
class KivoSDK_UnityFramework : public kivo::UnityFrameworkListener {
public:
    static KivoSDK_UnityFramework& ShareInstance();

    // Loads and runs the engine once; a missing engine leaves ufw() empty and says so once.
    void initUnity(int argc, char** argv);
    bool unityIsInitialized() const;
    void showUnityView();
    std::shared_ptr<kivo::UnityFramework> ufw() const;

    void unityDidQuit() override {}

    // The services the host offers the engine; set before initUnity.
    static void setHostServices(const PaliskHostServices* services);
    // The fixed data bundle identifier the engine expects.
    static constexpr const char* kDataBundleId = "com.unity3d.framework";

private:
    std::shared_ptr<kivo::UnityFramework> ufw_;
};

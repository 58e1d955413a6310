// The engine's request entry: any text the engine may send, to an initialised SDK.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "fuzz/FuzzEnvironment.h"

// The order matters: the environment comes first, the settings must be in the bundle before
// initData, and the exit handler is registered after it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kivo::fuzz::environment();
    kivo::fuzz::useSampleSettings();
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    kivo::fuzz::drainMainQueue();
    kivo::fuzz::endWithoutTeardown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps NUL bytes in the request. Draining afterwards runs the tasks it
    // queued before the next input starts.
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(std::string(reinterpret_cast<const char*>(data), size));
    kivo::fuzz::drainMainQueue();
    return 0;
}

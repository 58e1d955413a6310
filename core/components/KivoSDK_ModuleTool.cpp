#include "core/components/KivoSDK_ModuleTool.h"

#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"

bool KivoSDK_ModuleTool::registerModuleDealers(const std::vector<std::string>& classNames,
                                               const kivo::ClassRegistry& registry) {
    int failures = 0;
    for (const std::string& className : classNames) {
        // The module is named after the executable; our classes are registered under their plain
        // names, so the module only has to exist.
        const kivo::Json* executable = nullptr;
        const kivo::Json& info = kivo::Bundle::infoDictionary();
        if (info.is_object()) {
            auto it = info.find("CFBundleExecutable");
            if (it != info.end()) executable = &*it;
        }
        if (!executable || !executable->is_string()) {
            kivo::Console::log("没有获取到命名空间");
            ++failures;
            continue;
        }
        if (!registry.contains(className)) {
            kivo::Console::log("没有获取到字符串对应的Class");
            ++failures;
            continue;
        }
        auto dealer = registry.createAs<KivoSDK_MsgSubDealer_Protocol>(className);
        if (!dealer) {
            kivo::Console::log("没有获取对应控制器的类型");
            ++failures;
            continue;
        }
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(dealer);
    }
    return failures == 0;
}

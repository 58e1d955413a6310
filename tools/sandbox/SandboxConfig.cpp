#include "tools/sandbox/SandboxConfig.h"

#include "platform/foundation/PropertyList.h"

namespace kivo::sandbox {

std::optional<SandboxConfig> SandboxConfig::read(const std::string& path, std::string* error,
                                                 std::vector<std::string>* missing) {
    auto file = readPropertyListFile(path);
    if (!file || !file->is_object()) {
        if (error) *error = "cannot read the configuration file " + path;
        return std::nullopt;
    }
    auto info = file->find("KivoSDK_AppInfo");
    if (info == file->end() || !info->is_object()) {
        if (error) *error = "the configuration has no \"KivoSDK_AppInfo\" dictionary";
        return std::nullopt;
    }
    auto text = [&](const char* key) -> std::string {
        auto it = info->find(key);
        // An unfilled "KivoSDK_P_" placeholder is no value, as the SDK reads it.
        if (it == info->end() || !it->is_string() ||
            it->get_ref<const std::string&>().find("KivoSDK_P_") != std::string::npos) {
            if (missing) missing->push_back(key);
            return "";
        }
        return it->get<std::string>();
    };
    SandboxConfig out;
    out.login = {text("App_Id"), text("App_Secret")};
    out.tool = {text("Tool_App_Id"), text("Tool_App_Secret")};
    out.trace = {text("Trace_App_Id"), text("Trace_App_Secret")};
    out.signPrefix = text("Sign_Prefix");
    return out;
}

}  // namespace kivo::sandbox

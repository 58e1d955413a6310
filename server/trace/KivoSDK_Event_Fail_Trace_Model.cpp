#include "server/trace/KivoSDK_Event_Fail_Trace_Model.h"

#include <limits>
#include <vector>

#include "core/tools/Values.h"
#include "platform/foundation/Console.h"

using kivo::Json;
using Model = KivoSDK_Event_Fail_Trace_Model;

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

int32_t intValue(const std::string& text) {
    const int64_t value = kivo::longLongValue(text);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

std::map<std::string, Model> Model::parsePlistData(const std::optional<Json>& dic) {
    std::map<std::string, Model> models;
    if (!dic || !dic->is_object()) return models;
    for (const auto& [key, value] : dic->items()) {
        const std::vector<std::string> parts = split(key, '_');
        if (parts.size() < 3) {
            kivo::Console::log("格式出错，请检查key:" + key);
            continue;
        }
        Model model;
        model.traceType = intValue(parts[0]);
        model.timestamp = parts[1];
        model.paramValue = value.is_string() ? value.get<std::string>() : kivo::describe(value);
        models.emplace(key, std::move(model));
    }
    return models;
}

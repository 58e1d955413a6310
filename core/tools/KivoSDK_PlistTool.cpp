#include "core/tools/KivoSDK_PlistTool.h"

#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"

using kivo::Json;

namespace {

// The property-list writer drops null values silently; here they make the write fail instead.
bool holdsNull(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_structured()) {
        for (const auto& item : value) {
            if (holdsNull(item)) return true;
        }
    }
    return false;
}

}  // namespace

bool KivoSDK_PlistTool::initDataWithPlistName(const kivo::OptText& path) {
    if (isInit_) return true;
    if (!KivoSDK_Tool_File::isFileExitsAtPath(path)) return false;
    plistPath_ = path;
    isInit_ = true;
    return true;
}

std::optional<Json> KivoSDK_PlistTool::readPlist() const {
    if (!isInit_) return std::nullopt;
    return kivo::readPropertyListFile(*plistPath_);
}

bool KivoSDK_PlistTool::writePlistWithData(const Json& data) const {
    if (!isInit_ || !data.is_object() || holdsNull(data)) return false;
    auto xml = kivo::writeXmlPropertyList(data);
    return xml && kivo::writeFileAtomically(*plistPath_, *xml);
}

bool KivoSDK_PlistTool::updateDataWithNewDic(const std::optional<Json>& newDic,
                                             const std::optional<Json>& delKeys) {
    if (!isInit_) return false;
    auto stored = readPlist();
    Json dict = stored && stored->is_object() ? std::move(*stored) : Json::object();
    if (delKeys && delKeys->is_array()) {
        for (const auto& key : *delKeys) {
            if (key.is_string()) dict.erase(key.get<std::string>());
        }
    }
    if (newDic && newDic->is_object()) {
        for (auto it = newDic->begin(); it != newDic->end(); ++it) dict[it.key()] = it.value();
    }
    return writePlistWithData(dict);
}

#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

#include "platform/foundation/AtomicFile.h"

namespace kivo {
namespace {

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01.
constexpr double kPlistEpoch = 978307200.0;

struct PlistHolder {
    plist_t node = nullptr;
    ~PlistHolder() {
        if (node) plist_free(node);
    }
};

std::optional<Json> toJson(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            Json out = Json::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                auto value = toJson(item);
                if (key && value) out[std::string(key)] = std::move(*value);
                std::free(key);
            }
            std::free(it);
            return out;
        }
        case PLIST_ARRAY: {
            Json out = Json::array();
            uint32_t n = plist_array_get_size(node);
            for (uint32_t i = 0; i < n; ++i) {
                if (auto value = toJson(plist_array_get_item(node, i))) out.push_back(std::move(*value));
            }
            return out;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* s = nullptr;
            if (plist_get_node_type(node) == PLIST_KEY) {
                plist_get_key_val(node, &s);
            } else {
                plist_get_string_val(node, &s);
            }
            std::string text = s ? s : "";
            std::free(s);
            return Json(text);
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Json(b != 0);
        }
        case PLIST_UINT: {
            // Negative integers are stored as their two's complement.
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Json(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Json(d);
        }
        case PLIST_DATA: {
            char* data = nullptr;
            uint64_t len = 0;
            plist_get_data_val(node, &data, &len);
            std::vector<std::uint8_t> bytes(data, data + len);
            std::free(data);
            return Json::binary(std::move(bytes));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Json(kPlistEpoch + sec + usec / 1e6);
        }
        default:
            return std::nullopt;
    }
}

plist_t fromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            plist_t dict = plist_new_dict();
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (plist_t item = fromJson(it.value())) plist_dict_set_item(dict, it.key().c_str(), item);
            }
            return dict;
        }
        case Json::value_t::array: {
            plist_t array = plist_new_array();
            for (const auto& v : value) {
                if (plist_t item = fromJson(v)) plist_array_append_item(array, item);
            }
            return array;
        }
        case Json::value_t::string:
            return plist_new_string(value.get_ref<const std::string&>().c_str());
        case Json::value_t::boolean:
            return plist_new_bool(value.get<bool>() ? 1 : 0);
        case Json::value_t::number_integer:
            return plist_new_uint(static_cast<uint64_t>(value.get<int64_t>()));
        case Json::value_t::number_unsigned:
            return plist_new_uint(value.get<uint64_t>());
        case Json::value_t::number_float:
            return plist_new_real(value.get<double>());
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        default:
            return nullptr;  // the null value has no property-list form
    }
}

}  // namespace

std::optional<Json> parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    PlistHolder holder;
    if (bytes.size() >= 8 && bytes.substr(0, 6) == "bplist") {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &holder.node);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &holder.node);
    }
    if (!holder.node) return std::nullopt;
    return toJson(holder.node);
}

std::optional<std::string> writeXmlPropertyList(const Json& value) {
    PlistHolder holder;
    holder.node = fromJson(value);
    if (!holder.node) return std::nullopt;
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(holder.node, &xml, &len);
    if (!xml) return std::nullopt;
    std::string out(xml, len);
    plist_to_xml_free(xml);
    return out;
}

std::optional<std::string> writeBinaryPropertyList(const Json& value) {
    PlistHolder holder;
    holder.node = fromJson(value);
    if (!holder.node) return std::nullopt;
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(holder.node, &bin, &len);
    if (!bin) return std::nullopt;
    std::string out(bin, len);
    plist_to_bin_free(bin);
    return out;
}

std::optional<Json> readPropertyListFile(const std::string& path) {
    auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes);
}

}  // namespace kivo

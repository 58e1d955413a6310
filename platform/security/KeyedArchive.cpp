/*
 * Wraps a JSON value in a dictionary carrying the archiver's name and version, writes it as a
 * binary property list, and takes it out again. Both directions first walk the whole value with
 * firstRefused: archiving accepts each of the five classes, unarchiving only those the caller
 * lists. A failure returns nothing and puts the reason in error.
 */
#include "platform/security/KeyedArchive.h"

#include <string_view>

#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

constexpr const char* kArchiverKey = "$archiver";
constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr const char* kVersionKey = "$version";
constexpr int64_t kVersion = 100000;
constexpr const char* kRootKey = "root";

// Booleans, integers and floating-point values all count as Number, as they do in NSNumber. A null
// has no class, so it can be neither archived nor accepted back.
std::optional<ArchivedClass> classOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return ArchivedClass::Text;
        case Json::value_t::array:
            return ArchivedClass::Array;
        case Json::value_t::object:
            return ArchivedClass::Dictionary;
        case Json::value_t::boolean:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return ArchivedClass::Number;
        case Json::value_t::binary:
            return ArchivedClass::Data;
        default:
            return std::nullopt;
    }
}

const char* className(ArchivedClass c) {
    switch (c) {
        case ArchivedClass::Text:
            return "NSString";
        case ArchivedClass::Array:
            return "NSArray";
        case ArchivedClass::Dictionary:
            return "NSDictionary";
        case ArchivedClass::Number:
            return "NSNumber";
        case ArchivedClass::Data:
            return "NSData";
    }
    return "?";
}

// The first value inside root (root included) whose class is not allowed, or that has no class.
const Json* firstRefused(const Json& value, const std::set<ArchivedClass>* allowed, size_t depth) {
    // A null allowed set admits every class. Containers are checked before their contents, so an
    // array of texts needs both Array and Text in the set. The root has depth 0; values down to
    // depth 512 pass and one at 513 is refused, which bounds the recursion on deeply nested input.
    // The returned pointer leads into value.
    auto c = classOf(value);
    if (!c || (allowed && !allowed->count(*c)) || depth > 512) return &value;
    // A property list keeps a text up to its first NUL only.
    if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos)
        return &value;
    if (value.is_array() || value.is_object()) {
        for (const auto& item : value) {
            if (const Json* refused = firstRefused(item, allowed, depth + 1)) return refused;
        }
    }
    return nullptr;
}

// Callers may pass a null error when they do not need the reason.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::optional<std::vector<uint8_t>> NSKeyedArchiver::archivedDataWithRootObject(
    const Json& root, bool /*requiringSecureCoding*/, std::string* error) {
    if (const Json* refused = firstRefused(root, nullptr, 0)) {
        setError(error, refused->is_string()
                            ? std::string("a text holding a NUL character cannot be archived")
                            : std::string("a value of type ") + refused->type_name() + " cannot be archived");
        return std::nullopt;
    }
    Json archive = Json::object();
    archive[kArchiverKey] = kArchiverName;
    archive[kVersionKey] = kVersion;
    archive[kRootKey] = root;
    auto bytes = writeBinaryPropertyList(archive);
    if (!bytes) {
        setError(error, "the value could not be written as a property list");
        return std::nullopt;
    }
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

std::optional<Json> NSKeyedUnarchiver::unarchivedObjectOfClasses(const std::set<ArchivedClass>& classes,
                                                                 const std::vector<uint8_t>& data,
                                                                 std::string* error) {
    auto plist = parsePropertyList(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!plist || !plist->is_object()) {
        setError(error, "the data is not a keyed archive");
        return std::nullopt;
    }
    auto archiver = plist->find(kArchiverKey);
    auto root = plist->find(kRootKey);
    // Any other property list is refused here, even a valid dictionary: it must name the archiver
    // and hold a root. An archiver entry that is not text compares unequal and fails too.
    if (archiver == plist->end() || *archiver != kArchiverName || root == plist->end()) {
        setError(error, "the data is not a keyed archive");
        return std::nullopt;
    }
    // With Dictionary and Number allowed, {"a": [1]} fails at the inner array, and the message
    // names 'NSArray' against [NSDictionary, NSNumber]. The list follows the order of the enum,
    // since the set is sorted.
    if (const Json* refused = firstRefused(*root, &classes, 0)) {
        auto c = classOf(*refused);
        std::string allowed;
        for (ArchivedClass a : classes) allowed += std::string(allowed.empty() ? "" : ", ") + className(a);
        setError(error, std::string("value of class '") + (c ? className(*c) : refused->type_name()) +
                            "' was found where only [" + allowed + "] are allowed");
        return std::nullopt;
    }
    return *root;
}

}  // namespace kivo

#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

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

// Nesting beyond this is refused, as the JSON reader does: every walker of a value recurses.
constexpr size_t kMaxDepth = 512;

uint64_t readBigEndian(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// ---- Binary lists, read ahead of libplist: its reader recurses without a bound and asserts on a
// text holding a NUL, so a damaged or hostile file must be refused before it gets there.

struct BinaryTrailer {
    size_t offsetSize = 0;
    size_t refSize = 0;
    uint64_t count = 0;
    uint64_t top = 0;
    uint64_t table = 0;
};

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

std::optional<BinaryTrailer> readTrailer(std::string_view b) {
    if (b.size() < kHeaderSize + kTrailerSize) return std::nullopt;
    const auto* t = reinterpret_cast<const unsigned char*>(b.data()) + b.size() - kTrailerSize;
    BinaryTrailer tr;
    tr.offsetSize = t[6];
    tr.refSize = t[7];
    tr.count = readBigEndian(t + 8, 8);
    tr.top = readBigEndian(t + 16, 8);
    tr.table = readBigEndian(t + 24, 8);
    const uint64_t end = b.size() - kTrailerSize;
    if (tr.offsetSize < 1 || tr.offsetSize > 8 || tr.refSize < 1 || tr.refSize > 8) return std::nullopt;
    if (tr.count == 0 || tr.top >= tr.count || tr.table < kHeaderSize || tr.table > end) return std::nullopt;
    if (tr.count > (end - tr.table) / tr.offsetSize) return std::nullopt;
    return tr;
}

// One object of a binary list: where it ends, the objects it refers to, and whether it is a
// text holding a NUL.
struct BinaryObject {
    size_t end = 0;
    bool container = false;
    bool holdsNul = false;
    std::vector<uint64_t> refs;  // a dictionary's keys, then its values
};

// Nothing when the object is malformed or runs past limit.
std::optional<BinaryObject> readObject(std::string_view b, uint64_t offset, size_t limit, size_t refSize) {
    if (offset >= limit) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    size_t pos = static_cast<size_t>(offset);
    const unsigned marker = p[pos] >> 4, low = p[pos] & 0x0F;
    ++pos;
    auto fits = [&](uint64_t n) { return n <= limit - pos; };
    // A length of 15 or more follows the marker as an integer object.
    auto length = [&]() -> std::optional<uint64_t> {
        if (low != 0x0F) return low;
        if (!fits(1) || (p[pos] >> 4) != 0x1) return std::nullopt;
        const size_t n = size_t(1) << (p[pos] & 0x0F);
        ++pos;
        if (n > 8 || !fits(n)) return std::nullopt;
        const uint64_t v = readBigEndian(p + pos, n);
        pos += n;
        return v;
    };
    BinaryObject obj;
    uint64_t size = 0;
    switch (marker) {
        case 0x0:
            if (low != 0x0 && low != 0x8 && low != 0x9 && low != 0xF) return std::nullopt;
            break;
        case 0x1:
        case 0x2:
            if (low > 4) return std::nullopt;
            size = uint64_t(1) << low;
            break;
        case 0x3:
            if (low != 0x3) return std::nullopt;
            size = 8;
            break;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7: {
            auto n = length();
            if (!n) return std::nullopt;
            const unsigned width = marker == 0x6 ? 2 : 1;
            if (*n > (limit - pos) / width) return std::nullopt;
            size = *n * width;
            const unsigned char* s = p + pos;
            if (marker == 0x6) {
                for (uint64_t i = 0; i < *n && !obj.holdsNul; ++i)
                    obj.holdsNul = s[2 * i] == 0 && s[2 * i + 1] == 0;
            } else if (marker != 0x4) {
                obj.holdsNul = std::memchr(s, 0, static_cast<size_t>(*n)) != nullptr;
            }
            break;
        }
        case 0x8:
            size = low + 1;
            break;
        case 0xA:
        case 0xB:
        case 0xC:
        case 0xD: {
            auto n = length();
            if (!n) return std::nullopt;
            const uint64_t refs = marker == 0xD ? 2 : 1;
            if (*n > (limit - pos) / refSize / refs) return std::nullopt;
            obj.container = true;
            obj.refs.reserve(static_cast<size_t>(*n * refs));
            for (uint64_t i = 0; i < *n * refs; ++i) {
                obj.refs.push_back(readBigEndian(p + pos, refSize));
                pos += refSize;
            }
            break;
        }
        default:
            return std::nullopt;
    }
    if (!fits(size)) return std::nullopt;
    obj.end = pos + static_cast<size_t>(size);
    return obj;
}

// The objects of a binary list by index, from its offset table.
struct BinaryObjects {
    std::string_view bytes;
    std::vector<uint64_t> offsets;
    size_t limit = 0;  // where the objects end
    size_t refSize = 0;
    std::optional<BinaryObject> at(uint64_t index) const {
        if (index >= offsets.size()) return std::nullopt;
        return readObject(bytes, offsets[index], limit, refSize);
    }
};

std::optional<BinaryObjects> objectsFromTrailer(std::string_view b) {
    auto tr = readTrailer(b);
    if (!tr) return std::nullopt;
    BinaryObjects objs{b, {}, static_cast<size_t>(tr->table), tr->refSize};
    objs.offsets.reserve(static_cast<size_t>(tr->count));
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + tr->table;
    for (uint64_t i = 0; i < tr->count; ++i) {
        const uint64_t off = readBigEndian(p + i * tr->offsetSize, tr->offsetSize);
        if (off < kHeaderSize || off >= tr->table) return std::nullopt;
        objs.offsets.push_back(off);
    }
    return objs;
}

// Everything reachable from root is well formed, refers to objects that exist, forms no cycle,
// nests at most kMaxDepth containers deep and holds no NUL in a text. Each object is read once.
// libplist copies an object for every reference to it, so objects shared along many paths would
// grow into a tree exponentially larger than the file; writers share texts and numbers only, so
// the tree may have a few times as many values as there are references, no more.
class SoundObjects {
public:
    explicit SoundObjects(const BinaryObjects& objs)
        : objs_(objs),
          state_(objs.offsets.size(), kUnseen),
          height_(objs.offsets.size(), 0),
          values_(objs.offsets.size(), 1) {}

    // What is learnt of an object stays known, so checking many roots of one list reads each
    // object once.
    bool check(uint64_t root) {
        if (enter(root) && walk()) return true;
        for (const Frame& f : stack_) state_[f.index] = kBad;
        stack_.clear();
        return false;
    }

private:
    enum : uint8_t { kUnseen, kOpen, kDone, kBad };
    struct Frame {
        uint64_t index;
        std::vector<uint64_t> refs;
        size_t next = 0;
    };

    bool enter(uint64_t index) {
        if (index >= objs_.offsets.size() || state_[index] == kOpen || state_[index] == kBad) return false;
        if (state_[index] == kDone) return true;
        auto obj = objs_.at(index);
        if (!obj || obj->holdsNul || (obj->container && stack_.size() >= kMaxDepth)) {
            state_[index] = kBad;
            return false;
        }
        if (!obj->container) {
            state_[index] = kDone;
            return true;
        }
        state_[index] = kOpen;
        references_ += obj->refs.size();
        stack_.push_back(Frame{index, std::move(obj->refs)});
        return true;
    }

    bool walk() {
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next < f.refs.size()) {
                if (!enter(f.refs[f.next++])) return false;
                continue;
            }
            uint16_t h = 1;
            uint64_t n = 1;
            for (uint64_t r : f.refs) {
                h = std::max<uint16_t>(h, static_cast<uint16_t>(height_[r] + 1));
                n += values_[r];
                if (n > 4 * (references_ + 1) + 4096) return false;
            }
            if (h > kMaxDepth) return false;
            height_[f.index] = h;
            values_[f.index] = n;
            state_[f.index] = kDone;
            stack_.pop_back();
        }
        return true;
    }

    const BinaryObjects& objs_;
    std::vector<uint8_t> state_;
    std::vector<uint16_t> height_;
    std::vector<uint64_t> values_;  // in the tree libplist builds
    uint64_t references_ = 0;
    std::vector<Frame> stack_;
};

bool binaryWithinLimits(std::string_view b) {
    auto objs = objectsFromTrailer(b);
    if (!objs) return false;
    return SoundObjects(*objs).check(readTrailer(b)->top);
}

// ---- XML lists: markup found by a plain scan, enough to bound nesting and to find whole entries.

struct XmlTag {
    enum Kind { Open, Close, Empty, Other } kind = Other;
    std::string_view name;
    size_t begin = 0, end = 0;
};

// The next markup at or after pos; nothing when there is none or it is cut off.
std::optional<XmlTag> nextTag(std::string_view s, size_t pos) {
    const size_t lt = s.find('<', pos);
    if (lt == std::string_view::npos) return std::nullopt;
    const std::string_view rest = s.substr(lt);
    auto skipTo = [&](std::string_view terminator) -> std::optional<XmlTag> {
        const size_t e = s.find(terminator, lt + 1);
        if (e == std::string_view::npos) return std::nullopt;
        return XmlTag{XmlTag::Other, {}, lt, e + terminator.size()};
    };
    if (rest.starts_with("<!--")) return skipTo("-->");
    if (rest.starts_with("<![CDATA[")) return skipTo("]]>");
    if (rest.starts_with("<?")) return skipTo("?>");
    if (rest.starts_with("<!")) return skipTo(">");
    const size_t gt = s.find('>', lt);
    if (gt == std::string_view::npos) return std::nullopt;
    XmlTag tag;
    tag.begin = lt;
    tag.end = gt + 1;
    const bool close = rest.size() > 1 && rest[1] == '/';
    const size_t nameStart = lt + 1 + (close ? 1 : 0);
    const size_t nameEnd = std::min(s.find_first_of(" \t\r\n/>", nameStart), gt);
    tag.name = s.substr(nameStart, nameEnd - nameStart);
    tag.kind = close ? XmlTag::Close : (gt > lt + 1 && s[gt - 1] == '/') ? XmlTag::Empty : XmlTag::Open;
    return tag;
}

bool isContainerTag(const XmlTag& t) {
    return t.name == "dict" || t.name == "array";
}

// No NUL (XML has no such character) and no more than kMaxDepth containers nested.
bool xmlWithinLimits(std::string_view s) {
    if (s.find('\0') != std::string_view::npos) return false;
    size_t depth = 0;
    for (size_t pos = 0;;) {
        auto tag = nextTag(s, pos);
        if (!tag) return true;
        pos = tag->end;
        if (!isContainerTag(*tag)) continue;
        if (tag->kind == XmlTag::Open && ++depth > kMaxDepth) return false;
        if (tag->kind == XmlTag::Close && depth > 0) --depth;
    }
}

// ---- Conversion to JSON.

class Converter {
public:
    // Nothing for a value JSON has no form for (it is left out); failed() when the whole list
    // must be refused.
    std::optional<Json> convert(plist_t node, size_t depth) {
        if (failed_ || depth > kMaxDepth) {
            failed_ = true;
            return std::nullopt;
        }
        switch (plist_get_node_type(node)) {
            case PLIST_DICT:
                return dict(node, depth);
            case PLIST_ARRAY: {
                Json out = Json::array();
                const uint32_t n = plist_array_get_size(node);
                out.get_ref<Json::array_t&>().reserve(n);
                for (uint32_t i = 0; i < n && !failed_; ++i) {
                    if (auto value = convert(plist_array_get_item(node, i), depth + 1))
                        out.push_back(std::move(*value));
                }
                return out;
            }
            case PLIST_STRING: {
                uint64_t len = 0;
                const char* s = plist_get_string_ptr(node, &len);
                if (s && std::memchr(s, 0, static_cast<size_t>(len))) failed_ = true;
                return Json(s ? std::string(s, static_cast<size_t>(len)) : std::string());
            }
            case PLIST_KEY: {
                char* s = nullptr;
                plist_get_key_val(node, &s);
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
                uint64_t len = 0;
                const auto* data = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &len));
                return Json::binary(data ? std::vector<std::uint8_t>(data, data + len)
                                         : std::vector<std::uint8_t>());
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
    bool failed() const { return failed_; }

private:
    // Entries are appended without the ordered object's key search, which made a large
    // dictionary cost the square of its size; a repeated key (a damaged file) keeps its first place
    // and takes the last value.
    std::optional<Json> dict(plist_t node, size_t depth) {
        Json out = Json::object();
        std::vector<Json::object_t::value_type>& entries = out.get_ref<Json::object_t&>();
        const uint32_t n = plist_dict_get_size(node);
        entries.reserve(n);
        std::unordered_map<std::string_view, size_t> seen;
        seen.reserve(n);
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (!failed_) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            auto value = convert(item, depth + 1);
            if (key && value) {
                std::string name(key);
                if (auto found = seen.find(name); found != seen.end()) {
                    entries[found->second].second = std::move(*value);
                } else if (entries.size() < entries.capacity()) {
                    entries.emplace_back(std::move(name), std::move(*value));
                    seen.emplace(entries.back().first, entries.size() - 1);
                } else {
                    failed_ = true;  // more entries than the dictionary counted
                }
            }
            std::free(key);
        }
        std::free(it);
        return out;
    }

    bool failed_ = false;
};

bool isBinary(std::string_view bytes) {
    return bytes.size() >= 8 && bytes.substr(0, 6) == "bplist";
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
    if (isBinary(bytes)) {
        if (!binaryWithinLimits(bytes)) return std::nullopt;
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &holder.node);
    } else {
        if (!xmlWithinLimits(bytes)) return std::nullopt;
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &holder.node);
    }
    if (!holder.node) return std::nullopt;
    Converter converter;
    auto value = converter.convert(holder.node, 0);
    if (converter.failed()) return std::nullopt;
    return value;
}

namespace {

void appendBigEndian(std::string& out, uint64_t v, size_t n) {
    for (size_t i = n; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The entries of a container list that parse, in their order: all at once when they can, else one
// by one, halving the set that fails. try_ parses a subset given as [begin, end) of indices.
template <typename Try>
void keepParsing(size_t begin, size_t end, const Try& try_, std::vector<Json>& kept) {
    if (begin >= end) return;
    if (auto value = try_(begin, end)) {
        kept.push_back(std::move(*value));
        return;
    }
    if (end - begin == 1) return;
    const size_t mid = begin + (end - begin) / 2;
    keepParsing(begin, mid, try_, kept);
    keepParsing(mid, end, try_, kept);
}

std::optional<Json> joined(std::vector<Json>& parts, bool dictionary) {
    if (parts.empty()) return std::nullopt;
    if (parts.size() == 1) return std::move(parts.front());
    Json out = dictionary ? Json::object() : Json::array();
    if (!dictionary) {
        for (auto& part : parts) {
            for (auto& value : part) out.push_back(std::move(value));
        }
        return out;
    }
    // The parts hold different entries; appended without the ordered object's key search.
    std::vector<Json::object_t::value_type>& entries = out.get_ref<Json::object_t&>();
    std::unordered_map<std::string, size_t> seen;
    for (auto& part : parts) {
        for (auto& [key, value] : part.get_ref<Json::object_t&>()) {
            if (auto found = seen.find(key); found != seen.end()) {
                entries[found->second].second = std::move(value);
            } else {
                seen.emplace(key, entries.size());
                entries.emplace_back(key, std::move(value));
            }
        }
    }
    return out;
}

std::optional<Json> salvageXml(std::string_view s) {
    // The top container is the first dictionary or array.
    size_t pos = 0;
    std::optional<XmlTag> top;
    while (auto tag = nextTag(s, pos)) {
        pos = tag->end;
        if (tag->kind == XmlTag::Other || (tag->kind == XmlTag::Open && tag->name == "plist")) continue;
        if (tag->kind == XmlTag::Open && isContainerTag(*tag)) top = tag;
        break;
    }
    if (!top) return std::nullopt;
    const bool dictionary = top->name == "dict";

    // Whole child elements (for a dictionary, a key with its value), up to the first that is cut off.
    auto element = [&](size_t from) -> std::optional<XmlTag> {
        for (auto tag = nextTag(s, from); tag; tag = nextTag(s, tag->end)) {
            if (tag->kind == XmlTag::Other) continue;
            if (tag->kind != XmlTag::Open) return tag;
            size_t depth = 1;
            for (auto inner = nextTag(s, tag->end); inner; inner = nextTag(s, inner->end)) {
                if (inner->kind == XmlTag::Open) ++depth;
                if (inner->kind == XmlTag::Close && --depth == 0)
                    return XmlTag{XmlTag::Open, tag->name, tag->begin, inner->end};
            }
            return std::nullopt;
        }
        return std::nullopt;
    };
    std::vector<std::string_view> pieces;
    for (;;) {
        auto first = element(pos);
        if (!first || first->kind == XmlTag::Close) break;
        pos = first->end;
        if (!dictionary) {
            pieces.push_back(s.substr(first->begin, first->end - first->begin));
            continue;
        }
        if (first->name != "key") continue;  // a value without its key
        auto value = element(pos);
        if (!value || value->kind == XmlTag::Close) break;
        pos = value->end;
        pieces.push_back(s.substr(first->begin, value->end - first->begin));
    }
    const std::string open = dictionary ? "<plist><dict>" : "<plist><array>";
    const std::string close = dictionary ? "</dict></plist>" : "</array></plist>";
    auto attempt = [&](size_t begin, size_t end) -> std::optional<Json> {
        std::string text = open;
        for (size_t i = begin; i < end; ++i) text += pieces[i];
        text += close;
        auto value = parsePropertyList(text);
        if (!value || value->is_object() != dictionary || value->is_array() == dictionary)
            return std::nullopt;
        return value;
    };
    std::vector<Json> kept;
    keepParsing(0, pieces.size(), attempt, kept);
    return joined(kept, dictionary);
}

// The entries of the top container whose every object is present and sound: the objects as they
// are, then a new top container of those entries, its offset table and trailer.
std::optional<Json> salvageBinaryObjects(std::string_view b, const BinaryObjects& objs, uint64_t top) {
    auto root = objs.at(top);
    if (!root || !root->container) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[objs.offsets[top]]) >> 4;
    const bool dictionary = marker == 0xD;
    if (!dictionary && marker != 0xA) return std::nullopt;

    // Entries whose every object is present and sound; the rest cannot be read.
    const size_t n = dictionary ? root->refs.size() / 2 : root->refs.size();
    std::vector<size_t> sound;
    SoundObjects checker(objs);
    for (size_t i = 0; i < n; ++i) {
        const bool ok = checker.check(root->refs[i]) && (!dictionary || checker.check(root->refs[n + i]));
        if (ok) sound.push_back(i);
    }
    // The present objects, then a new top container of the chosen entries, its offset table and
    // its trailer.
    const uint64_t count = objs.offsets.size() + 1;
    if (objs.refSize < 8 && count > (uint64_t(1) << (8 * objs.refSize))) return std::nullopt;
    auto attempt = [&](size_t begin, size_t end) -> std::optional<Json> {
        std::string out(b.substr(0, objs.limit));
        const uint64_t topOffset = out.size();
        const uint64_t entries = end - begin;
        const unsigned char lead = (dictionary ? 0xD0 : 0xA0) | (entries < 15 ? entries : 0x0F);
        out += static_cast<char>(lead);
        if (entries >= 15) {
            out += '\x13';
            appendBigEndian(out, entries, 8);
        }
        for (size_t i = begin; i < end; ++i) appendBigEndian(out, root->refs[sound[i]], objs.refSize);
        if (dictionary) {
            for (size_t i = begin; i < end; ++i) appendBigEndian(out, root->refs[n + sound[i]], objs.refSize);
        }
        const uint64_t table = out.size();
        for (uint64_t off : objs.offsets) appendBigEndian(out, off, 8);
        appendBigEndian(out, topOffset, 8);
        out.append(6, '\0');
        out += '\x08';
        out += static_cast<char>(objs.refSize);
        appendBigEndian(out, count, 8);
        appendBigEndian(out, count - 1, 8);
        appendBigEndian(out, table, 8);
        auto value = parsePropertyList(out);
        if (!value || value->is_object() != dictionary || value->is_array() == dictionary)
            return std::nullopt;
        return value;
    };
    std::vector<Json> kept;
    keepParsing(0, sound.size(), attempt, kept);
    return joined(kept, dictionary);
}

std::optional<Json> salvageBinary(std::string_view b) {
    if (auto objs = objectsFromTrailer(b)) {
        if (auto kept = salvageBinaryObjects(b, *objs, readTrailer(b)->top)) return kept;
    }
    // The trailer is gone or wrong: the objects are found by walking them in order from the
    // header, the top one first as writers put it, for each width a reference may have; the walk
    // that recovers most is right.
    std::optional<Json> best;
    for (size_t refSize = 1; refSize <= 8; ++refSize) {
        BinaryObjects objs{b, {}, b.size(), refSize};
        size_t pos = kHeaderSize;
        while (auto obj = readObject(b, pos, b.size(), refSize)) {
            objs.offsets.push_back(pos);
            pos = obj->end;
        }
        objs.limit = pos;
        if (objs.offsets.empty()) continue;
        auto kept = salvageBinaryObjects(b, objs, 0);
        if (kept && (!best || kept->size() > best->size())) best = std::move(kept);
    }
    return best;
}

}  // namespace

std::optional<Json> salvagePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    if (auto whole = parsePropertyList(bytes)) {
        if (whole->is_object() || whole->is_array()) return whole;
    }
    return isBinary(bytes) ? salvageBinary(bytes) : salvageXml(bytes);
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

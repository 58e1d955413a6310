#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/KivoSDK.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Date.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/security/KeyedArchive.h"

using kivo::Json;
using kivo::OptText;
using Model = KivoSDK_AppleOrder_Model;

namespace {

// The archived texts, in the order the record writes them; applePay_type goes between
// "payment_code" and "timestamp".
struct TextField {
    const char* key;
    OptText Model::*field;
};
constexpr TextField kTextsBeforeType[] = {
    {"productId", &Model::productId},
    {"receiptData", &Model::receiptData},
    {"uid", &Model::uid},
    {"order_id", &Model::order_id},
    {"payment", &Model::payment},
    {"payment_code", &Model::payment_code},
};
constexpr TextField kTextsAfterType[] = {
    {"timestamp", &Model::timestamp},
    {"transactionId", &Model::transactionId},
    {"ext", &Model::ext},
    {"originaltransactionId", &Model::originaltransactionId},
};
constexpr const char* kClassKey = "$class";
constexpr const char* kTypeKey = "applePay_type";

void event(int code, const std::string& text) {
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(code, text);
}

// The order id as one file name, one name per id: "%", "/" and NUL are written as %25, %2F and
// %00 and every other id is used as it is (so plain ids keep their names). An id whose name would
// be too long is named by its SHA-256 after "%sha256-", which no escaped id can begin with.
std::string fileNameOf(const std::string& orderId) {
    std::string out =
        kivo::percentEncode(orderId, [](unsigned char c) { return c != '%' && c != '/' && c != '\0'; });
    constexpr size_t kMaxName = 255;
    if (out.size() + std::strlen(Model::kFileMarker) <= kMaxName) return out;
    return "%sha256-" + KivoSDK_Tool_Encrypt::SHA256Low64(orderId);
}

// The record archived at path; nothing, with the reason, when it cannot be read or decoded.
Model::Ptr readArchive(const std::string& path, std::string* reason) {
    kivo::FileRead read = kivo::readFile(path);
    if (read.status != kivo::FileRead::Status::Read) {
        *reason = "数据源获取失败";
        return nullptr;
    }
    std::string error;
    auto root = kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses(
        {kivo::ArchivedClass::Dictionary, kivo::ArchivedClass::Text, kivo::ArchivedClass::Array,
         kivo::ArchivedClass::Number},
        std::vector<uint8_t>(read.contents.begin(), read.contents.end()), &error);
    Model::Ptr record = root ? Model::initWithCoder(*root, &error) : nullptr;
    if (!record) *reason = error.empty() ? std::string("(null)") : error;
    return record;
}

}  // namespace

KivoSDK_AppleOrder_Model::KivoSDK_AppleOrder_Model()
    : timestamp(KivoSDK_Tool_Date::gs_getCurrentTimeBySecond()) {}

Model::Ptr KivoSDK_AppleOrder_Model::copyWithZone() const {
    auto copy = std::make_shared<Model>();
    copy->productId = productId;
    copy->receiptData = receiptData;
    copy->uid = uid;
    copy->order_id = order_id;
    copy->applePay_type = applePay_type;
    copy->payment = payment;
    copy->payment_code = payment_code;
    copy->timestamp = timestamp;
    copy->transactionId = transactionId;
    copy->ext = ext;
    copy->originaltransactionId = originaltransactionId;
    return copy;
}

Json KivoSDK_AppleOrder_Model::encodeWithCoder() const {
    Json out = Json::object();
    out[kClassKey] = kClassName;
    for (const auto& f : kTextsBeforeType) {
        if (this->*f.field) out[f.key] = *(this->*f.field);
    }
    out[kTypeKey] = applePay_type;
    for (const auto& f : kTextsAfterType) {
        if (this->*f.field) out[f.key] = *(this->*f.field);
    }
    return out;
}

Model::Ptr KivoSDK_AppleOrder_Model::initWithCoder(const Json& object, std::string* error) {
    auto fail = [&](std::string reason) -> Ptr {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (!object.is_object() || kivo::textMember(object, kClassKey) != OptText(kClassName))
        return fail(std::string("the archive's root object is not a ") + kClassName);
    auto record = std::make_shared<Model>();
    record->timestamp.reset();
    auto readTexts = [&](const auto& fields) -> bool {
        for (const auto& f : fields) {
            const Json* v = kivo::member(object, f.key);
            if (!v) continue;
            if (!v->is_string()) {
                fail(std::string("value for key '") + f.key + "' was of unexpected class '" + v->type_name() +
                     "'; only [" + kClassName + ", NSString, NSArray] are allowed");
                return false;
            }
            record.get()->*f.field = v->get<std::string>();
        }
        return true;
    };
    if (!readTexts(kTextsBeforeType) || !readTexts(kTextsAfterType)) return nullptr;
    if (const Json* type = kivo::member(object, kTypeKey)) {
        if (!type->is_number_integer() || type->get<int64_t>() < INT32_MIN ||
            type->get<int64_t>() > INT32_MAX)
            return fail("value for key 'applePay_type' is not a 32-bit integer");
        record->applePay_type = static_cast<int32_t>(type->get<int64_t>());
    }
    return record;
}

std::string KivoSDK_AppleOrder_Model::getAchiverFilePath(const OptText& orderId) {
    if (KivoSDK_Tool::isEmpty(orderId)) {
        event(10320, "【订单归/删档 -- 获取路径】订单信息为空,无法获取归档路径。请检查逻辑");
        return "";
    }
    const std::string folder = KivoSDK_Tool_File::createFolderWithFolderName(std::string(kFolderName));
    return folder + "/" + fileNameOf(*orderId) + kFileMarker;
}

bool KivoSDK_AppleOrder_Model::saveOrderInfo(const Ptr& record) {
    const OptText orderId = record ? record->order_id : std::nullopt;
    const std::string path = getAchiverFilePath(orderId);
    if (path.empty()) {
        traceArchiverFail(std::string("路径匹配错误"), orderId);
        return false;
    }
    std::string error;
    auto data = kivo::NSKeyedArchiver::archivedDataWithRootObject(record->encodeWithCoder(), true, &error);
    if (!data) {
        traceArchiverFail("data为空，error:" + (error.empty() ? std::string("(null)") : error), orderId);
        return false;
    }
    // An archive of the same order that cannot be read is kept aside, never written over; its new
    // name still holds ".achiver", so it is still read at every launch.
    if (std::filesystem::exists(path)) {
        std::string reason;
        if (!readArchive(path, &reason)) kivo::moveAsideDamaged(path, reason);
    }
    // Receipts are the player's: readable by the owner only.
    if (!kivo::writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), 0600)) {
        traceArchiverFail(std::string("写入失败"), orderId);
        return false;
    }
    event(10310, "【订单归档】orderId:" + kivo::orNull(orderId));
    return true;
}

bool KivoSDK_AppleOrder_Model::isArchived(const OptText& orderId) {
    if (KivoSDK_Tool::isEmpty(orderId)) return false;
    const std::string folder = kivo::AppEnvironment::documentsPath() + "/" + kFolderName;
    std::string reason;
    return readArchive(folder + "/" + fileNameOf(*orderId) + kFileMarker, &reason) != nullptr;
}

void KivoSDK_AppleOrder_Model::delOrderInfo(const OptText& orderId) {
    const std::string path = getAchiverFilePath(orderId);
    if (path.empty()) return;
    delArchiveFile(path, orderId);
}

void KivoSDK_AppleOrder_Model::delArchiveFile(const std::string& path, const OptText& orderId) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    // Not flushed: a removal lost to a power cut only brings back the archive of an order the
    // backend has answered, which the next launch verifies again.
    const bool removed = existed && (::unlink(path.c_str()) == 0 || errno == ENOENT);
    event(removed ? 10314 : 10315, "【订单删档】order_id：->" + kivo::orNull(orderId));
}

std::optional<std::vector<Model::Ptr>> KivoSDK_AppleOrder_Model::checkLeakFromArchiverFile() {
    auto archives = readArchives();
    if (!archives) return std::nullopt;
    std::vector<Ptr> records;
    for (auto& a : *archives) records.push_back(std::move(a.record));
    return records;
}

std::optional<std::vector<Model::Archived>> KivoSDK_AppleOrder_Model::readArchives() {
    const std::string folder = KivoSDK_Tool_File::createFolderWithFolderName(std::string(kFolderName));
    kivo::removeAtomicWriteLeftovers(folder);
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        traceUnArchiverFail(ec.message(), std::string("获取所有苹果订单归档失败"));
        return std::nullopt;
    }
    std::vector<Archived> archives;
    for (const std::string& name : names) {
        if (name.find(kFileMarker) == std::string::npos) continue;
        const std::string path = folder + "/" + name;
        std::string reason;
        Ptr record = readArchive(path, &reason);
        if (!record) {
            traceUnArchiverFail(reason, name);
            continue;
        }
        archives.push_back({std::move(record), path});
    }
    return archives;
}

void KivoSDK_AppleOrder_Model::traceArchiverFail(const OptText& reason, const OptText& orderId) {
    event(10311, "【订单归档-失败】orderId:" + kivo::orNull(orderId) + " error:" + kivo::orNull(reason));
}

void KivoSDK_AppleOrder_Model::traceUnArchiverFail(const OptText& reason, const OptText& fileName) {
    event(10313, "【订单归档-获取失败】 订单信息：fileName->" + kivo::orNull(fileName) + " " +
                     kivo::orNull(reason) + " ");
}

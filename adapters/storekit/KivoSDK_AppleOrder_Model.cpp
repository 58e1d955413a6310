#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"

#include <filesystem>

#include "core/KivoSDK.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Date.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/foundation/AtomicFile.h"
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

// The order id as one file name: a "/" or NUL would leave the folder or cut the name, so those
// two are written as %2F and %00; every other id is used as it is.
std::string fileNameOf(const std::string& orderId) {
    std::string out;
    for (char c : orderId) {
        if (c == '/')
            out += "%2F";
        else if (c == '\0')
            out += "%00";
        else
            out += c;
    }
    return out;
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

void KivoSDK_AppleOrder_Model::saveOrderInfo(const Ptr& record) {
    const OptText orderId = record ? record->order_id : std::nullopt;
    const std::string path = getAchiverFilePath(orderId);
    if (path.empty()) {
        traceArchiverFail(std::string("路径匹配错误"), orderId);
        return;
    }
    std::string error;
    auto data = kivo::NSKeyedArchiver::archivedDataWithRootObject(record->encodeWithCoder(), true, &error);
    if (!data) {
        traceArchiverFail("data为空，error:" + (error.empty() ? std::string("(null)") : error), orderId);
        return;
    }
    if (!kivo::writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()))) {
        traceArchiverFail(std::string("写入失败"), orderId);
        return;
    }
    event(10310, "【订单归档】orderId:" + kivo::orNull(orderId));
}

void KivoSDK_AppleOrder_Model::delOrderInfo(const OptText& orderId) {
    const std::string path = getAchiverFilePath(orderId);
    if (path.empty()) return;
    const bool removed = KivoSDK_Tool_File::removeFile(path);
    event(removed ? 10314 : 10315, "【订单删档】order_id：->" + kivo::orNull(orderId));
}

std::optional<std::vector<Model::Ptr>> KivoSDK_AppleOrder_Model::checkLeakFromArchiverFile() {
    const std::string folder = KivoSDK_Tool_File::createFolderWithFolderName(std::string(kFolderName));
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
    std::vector<Ptr> records;
    for (const std::string& name : names) {
        if (name.find(kFileMarker) == std::string::npos) continue;
        auto bytes = kivo::readWholeFile(folder + "/" + name);
        if (!bytes) {
            traceUnArchiverFail(std::string("数据源获取失败"), name);
            continue;
        }
        std::string error;
        auto root = kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses(
            {kivo::ArchivedClass::Dictionary, kivo::ArchivedClass::Text, kivo::ArchivedClass::Array,
             kivo::ArchivedClass::Number},
            std::vector<uint8_t>(bytes->begin(), bytes->end()), &error);
        Ptr record = root ? initWithCoder(*root, &error) : nullptr;
        if (!record) {
            traceUnArchiverFail(error.empty() ? std::string("(null)") : error, name);
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}

void KivoSDK_AppleOrder_Model::traceArchiverFail(const OptText& reason, const OptText& orderId) {
    event(10311, "【订单归档-失败】orderId:" + kivo::orNull(orderId) + " error:" + kivo::orNull(reason));
}

void KivoSDK_AppleOrder_Model::traceUnArchiverFail(const OptText& reason, const OptText& fileName) {
    event(10313, "【订单归档-获取失败】 订单信息：fileName->" + kivo::orNull(fileName) + " " +
                     kivo::orNull(reason) + " ");
}

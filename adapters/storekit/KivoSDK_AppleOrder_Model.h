#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// The record of one store order, and the order archive: one file per purchased order whose
// receipt the backend has not confirmed yet, in "<Documents>/Kivo_AppleOrder/<order id>.achiver"
// (the id escaped so that every id has a name of its own). Nothing here moves or deletes an
// archive that cannot be read: it may hold a paid order that a later launch can still verify.
class KivoSDK_AppleOrder_Model {
public:
    using Ptr = std::shared_ptr<KivoSDK_AppleOrder_Model>;

    // Defaults: quantity 1, timestamp = now in whole seconds.
    KivoSDK_AppleOrder_Model();

    kivo::OptText productId;
    kivo::OptText receiptData;
    kivo::OptText uid;
    kivo::OptText order_id;
    kivo::OptText msg;     // not archived
    int64_t quantity = 1;  // not archived
    kivo::OptText payment;
    int32_t applePay_type = 0;
    kivo::OptText payment_code;
    kivo::OptText timestamp;
    kivo::OptText transactionId;
    kivo::OptText originaltransactionId;
    kivo::OptText ext;

    // Every archived field; msg is left out and quantity is the default.
    Ptr copyWithZone() const;

    static constexpr bool supportsSecureCoding() { return true; }
    static constexpr const char* kClassName = "KivoSDK_AppleOrder_Model";
    // The record as the archive's root object; unset texts are left out and read back unset.
    kivo::Json encodeWithCoder() const;
    // Nothing, with the reason in error, when the object is not a record or a field has a wrong class.
    static Ptr initWithCoder(const kivo::Json& object, std::string* error);

    // "" for an empty order id (after event 10320); otherwise the archive's path, its folder
    // created first.
    static std::string getAchiverFilePath(const kivo::OptText& orderId);
    // True once the record's archive is on disk.
    static bool saveOrderInfo(const Ptr& record);
    // True when the order's archive exists and can be read.
    static bool isArchived(const kivo::OptText& orderId);
    static void delOrderInfo(const kivo::OptText& orderId);
    // Every archive that can be read, in the order the folder lists them; nothing when the
    // folder cannot be listed. Every file whose name holds ".achiver" is an archive. A killed
    // writer's leftovers are removed first; an archive that cannot be read or decoded is reported
    // (10313) and left in place, to be read again at the next launch.
    static std::optional<std::vector<Ptr>> checkLeakFromArchiverFile();
    // The same, with the file each record was read from.
    struct Archived {
        Ptr record;
        std::string path;
    };
    static std::optional<std::vector<Archived>> readArchives();
    // Deletes one archive file, as delOrderInfo does its order's (10314, or 10315 when none went).
    static void delArchiveFile(const std::string& path, const kivo::OptText& orderId);
    static void traceArchiverFail(const kivo::OptText& reason, const kivo::OptText& orderId);
    static void traceUnArchiverFail(const kivo::OptText& reason, const kivo::OptText& fileName);

    static constexpr const char* kFolderName = "Kivo_AppleOrder";
    static constexpr const char* kFileMarker = ".achiver";
};

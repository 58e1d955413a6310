#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/storekit/StoreKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

inline SKProduct storeProduct(std::string id, std::string price, std::string locale = "en_US@currency=USD") {
    return SKProduct{id, "Title of " + id, "About " + id, std::move(price), SKLocale(std::move(locale))};
}

// A simulated store with a small catalogue, delivering on the main queue (run() drains it).
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<SimulatedStore>();
        StoreKitService::install(store);
        store->setCatalogue({storeProduct("gems60", "0.99"), storeProduct("vip", "4.99"),
                             storeProduct("yen", "600", "ja_JP@currency=JPY"),
                             storeProduct("plain", "2.5", "en_US")});
    }

    void run() { clock().runUntilIdle(); }

    static std::string archiveFolder() { return AppEnvironment::documentsPath() + "/Kivo_AppleOrder"; }
    static std::string archivePath(const std::string& orderId) {
        return archiveFolder() + "/" + orderId + ".achiver";
    }
    static std::string receiptBase64() {
        auto bytes = readWholeFile(appStoreReceiptURL());
        return bytes ? KivoSDK_Tool_Encrypt::Base64Encode(*bytes) : "";
    }

    // Event codes seen, in order.
    std::vector<int> eventCodes() const {
        std::vector<int> codes;
        for (const auto& e : events.events()) codes.push_back(std::stoi(e.code));
        return codes;
    }

    std::shared_ptr<SimulatedStore> store;
    EventBusRecorder events;
};

inline Json parsedText(const OptText& text) {
    return text ? Json::parse(*text, nullptr, false) : Json();
}

}  // namespace kivo::test

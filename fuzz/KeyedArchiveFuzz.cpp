// The reader of order archives, with the classes the order store allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/security/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    using kivo::ArchivedClass;
    // Both reads take the same bytes and share this text. The second allows only dictionaries and
    // texts, so an archive with arrays, numbers or data meets a narrower list of classes than in
    // the first.
    std::string error;
    (void)kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses(
        {ArchivedClass::Text, ArchivedClass::Array, ArchivedClass::Dictionary, ArchivedClass::Number,
         ArchivedClass::Data},
        bytes, &error);
    (void)kivo::NSKeyedUnarchiver::unarchivedObjectOfClasses({ArchivedClass::Dictionary, ArchivedClass::Text},
                                                             bytes, &error);
    return 0;
}

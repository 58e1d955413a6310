#pragma once

#include <string>

// Digests and encodings of a text's UTF-8 bytes.
class KivoSDK_Tool_Encrypt {
public:
    // MD5 as 32 lower-case hexadecimal digits; the backend signature is built on it.
    static std::string MD5Low32(const std::string& text);
    // SHA-256 as 64 lower-case hexadecimal digits.
    static std::string SHA256Low64(const std::string& text);
    // Standard Base64 (RFC 4648 alphabet, padded, no line breaks).
    static std::string Base64Encode(const std::string& text);
};

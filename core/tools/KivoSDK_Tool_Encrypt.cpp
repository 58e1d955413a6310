#include "core/tools/KivoSDK_Tool_Encrypt.h"

#include <openssl/evp.h>

#include <algorithm>

namespace {

std::string lowerHexDigest(const std::string& text, const EVP_MD* kind) {
    static constexpr char kHex[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr) != 1) return "";
    std::string out;
    out.reserve(size_t(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

// Fetched once: a digest named by EVP_md5() is looked up again in the provider on every use.
const EVP_MD* fetched(const char* name, const EVP_MD* fallback) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    return md ? md : fallback;
}

}  // namespace

std::string KivoSDK_Tool_Encrypt::MD5Low32(const std::string& text) {
    static const EVP_MD* md5 = fetched("MD5", EVP_md5());
    return lowerHexDigest(text, md5);
}

std::string KivoSDK_Tool_Encrypt::SHA256Low64(const std::string& text) {
    static const EVP_MD* sha256 = fetched("SHA2-256", EVP_sha256());
    return lowerHexDigest(text, sha256);
}

std::string KivoSDK_Tool_Encrypt::Base64Encode(const std::string& text) {
    // EVP_EncodeBlock takes an int length; whole groups of three bytes per call give the same
    // text as one pass.
    constexpr size_t kChunk = size_t(3) << 20;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::string out((text.size() + 2) / 3 * 4 + 1, '\0');  // + the terminator EVP writes
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    size_t used = 0;
    for (size_t done = 0; done < text.size();) {
        const size_t n = std::min(kChunk, text.size() - done);
        used += static_cast<size_t>(EVP_EncodeBlock(dest + used, in + done, static_cast<int>(n)));
        done += n;
    }
    out.resize(used);
    return out;
}

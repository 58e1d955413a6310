#include "core/tools/KivoSDK_Tool_Encrypt.h"

// MD5's own functions: the EVP interface sets up OpenSSL's providers and name tables on first
// use (millions of instructions at the first signature, on the start-up path), and looks the
// digest up again on every call. They are deprecated only in favour of that interface.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <algorithm>

namespace {

std::string lowerHex(const unsigned char* digest, unsigned int length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size_t(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace

std::string KivoSDK_Tool_Encrypt::MD5Low32(const std::string& text) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_CTX context;
    if (MD5_Init(&context) != 1 || MD5_Update(&context, text.data(), text.size()) != 1 ||
        MD5_Final(digest, &context) != 1) {
        return "";
    }
    return lowerHex(digest, MD5_DIGEST_LENGTH);
}

std::string KivoSDK_Tool_Encrypt::SHA256Low64(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
    return lowerHex(digest, length);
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

/*
 * Wraps OpenSSL so that callers deal only in Bytes and strings for hashing, HMAC, AES, Base64 and
 * random data, and builds GUIDs on top of that. Malformed input to the decoders and parsers gives
 * an empty optional, while an unsupported key length throws, and so does a failure in hashing,
 * encryption or random generation. Output buffers are allocated at the largest size OpenSSL may
 * fill, then cut to the length it reports. The only state kept between calls is the set of cipher
 * pointers, each looked up on first use.
 */
#include "platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace Engine {
namespace Crypto {
namespace {

// EVP_MAX_MD_SIZE has room for the longest digest, so one body serves every algorithm; the resize
// then leaves 32 bytes for SHA-256 and 16 for MD5.
Bytes Digest(const EVP_MD* md, std::string_view data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1)
        throw std::runtime_error("digest failed");
    out.resize(len);
    return out;
}

/// Fetched once: handing OpenSSL the built-in cipher makes it look the implementation up, under
/// its locks, on every use (a save encrypts on every change).
const EVP_CIPHER* Fetched(const char* name, const EVP_CIPHER* fallback) {
    const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, name, nullptr);
    // A failed fetch returns null; the built-in cipher then does the same job with a lookup on
    // each use.
    return fetched ? fetched : fallback;
}

const EVP_CIPHER* AesEcb(size_t keyLength) {
    switch (keyLength) {
        case 16: {
            // A function-local static is initialised once even when threads race here, and the
            // pointer is kept for the life of the process, so callers must not free it.
            static const EVP_CIPHER* const cipher = Fetched("AES-128-ECB", EVP_aes_128_ecb());
            return cipher;
        }
        case 24: {
            static const EVP_CIPHER* const cipher = Fetched("AES-192-ECB", EVP_aes_192_ecb());
            return cipher;
        }
        case 32: {
            static const EVP_CIPHER* const cipher = Fetched("AES-256-ECB", EVP_aes_256_ecb());
            return cipher;
        }
        default:
            throw std::invalid_argument("AES key must be 16, 24 or 32 bytes");
    }
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Gives the 6-bit value, 0 to 63, or -1 for any other character. '=' also gives -1, so the decoder
// has to deal with padding before calling this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string ToHex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // High nibble first: 0xAF becomes "af".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

Bytes Sha256(std::string_view data) {
    return Digest(EVP_sha256(), data);
}
Bytes Md5(std::string_view data) {
    return Digest(EVP_md5(), data);
}

Bytes HmacSha256(std::string_view key, std::string_view data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &len))
        throw std::runtime_error("HMAC failed");
    out.resize(len);
    return out;
}

std::string Base64Encode(const Bytes& data) {
    // OpenSSL's block encoder: standard alphabet, padded, no line breaks.
    std::string out((data.size() + 2) / 3 * 4 + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                            static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    // Only whole groups of four are accepted, which also keeps the reads below within the text.
    // Empty text passes and decodes to empty Bytes, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + static_cast<size_t>(k)];
            if (c == '=') {
                // Padding only at the very end, in the last one or two places.
                if (i + 4 != text.size() || k < 2) return std::nullopt;
                v[k] = 0;
                ++pad;
            } else {
                // Once a '=' has been seen, the rest of the group must be '=' too, so "TW=E" is
                // refused.
                if (pad) return std::nullopt;
                v[k] = Base64Value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        // Four 6-bit values make 24 bits, and each '=' drops one byte from the end. "TWE=" gives
        // 19, 22, 4 and 0, so the triple is 0x4D6100 and, with pad at 1, the bytes 4D 61 come out.
        unsigned triple = (static_cast<unsigned>(v[0]) << 18) |
                          (static_cast<unsigned>(v[1]) << 12) | (static_cast<unsigned>(v[2]) << 6) |
                          static_cast<unsigned>(v[3]);
        out.push_back(static_cast<std::uint8_t>(triple >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(triple >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(triple));
    }
    return out;
}

Bytes AesEcbEncrypt(const Bytes& plain, const Bytes& key) {
    const EVP_CIPHER* cipher = AesEcb(key.size());
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr) != 1)
        throw std::runtime_error("AES init failed");
    // Padding adds 1 to 16 bytes, a whole block when the input already fills its last one: 5 bytes
    // become 16, and 16 become 32. One spare block therefore covers every length.
    Bytes out(plain.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &n1, plain.data(),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw std::runtime_error("AES encryption failed");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::optional<Bytes> AesEcbDecrypt(const Bytes& cipherText, const Bytes& key) {
    // The key is checked before the ciphertext, so a wrong key length throws even when the
    // ciphertext is empty or malformed.
    const EVP_CIPHER* cipher = AesEcb(key.size());
    // Encryption yields at least one block, even for empty input, so an empty ciphertext cannot be
    // a valid one.
    if (cipherText.empty() || cipherText.size() % 16 != 0) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr) != 1)
        return std::nullopt;
    Bytes out(cipherText.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &n1, cipherText.data(),
                          static_cast<int>(cipherText.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

Bytes RandomBytes(size_t count) {
    Bytes out(count);
    // A count of zero skips the generator and returns empty Bytes.
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("secure random generator failed");
    return out;
}

}  // namespace Crypto

Guid Guid::NewGuid() {
    Guid g;
    Bytes r = Crypto::RandomBytes(16);
    for (int i = 0; i < 16; ++i) g.bytes_[i] = r[static_cast<size_t>(i)];
    // Version 4 goes into the high nibble of byte 6 and the variant bits 10 into the top of byte
    // 8, leaving 122 random bits. A random 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF.
    g.bytes_[6] = static_cast<std::uint8_t>((g.bytes_[6] & 0x0F) | 0x40);
    g.bytes_[8] = static_cast<std::uint8_t>((g.bytes_[8] & 0x3F) | 0x80);
    return g;
}

std::string Guid::ToString() const {
    std::string hex = Crypto::ToHex(Bytes(bytes_, bytes_ + 16));
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

// Accepts either letter case but no braces, and requires the hyphens at their fixed places. The
// version and variant bits are not checked, so any 16 bytes in this layout parse.
std::optional<Guid> Guid::Parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Guid g;
    int b = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Each group between hyphens has an even number of digits, so a pair never straddles a
        // hyphen and i + 1 is at most 35.
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        g.bytes_[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

}  // namespace Engine

#pragma once
/// Hashes, message authentication, AES, Base64 and GUIDs over OpenSSL.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

using Bytes = std::vector<std::uint8_t>;

namespace Crypto {

Bytes ToBytes(std::string_view text);
std::string ToString(const Bytes& bytes);
/// Lower-case hexadecimal, two digits per byte.
std::string ToHex(const Bytes& bytes);

Bytes Sha256(std::string_view data);
Bytes Md5(std::string_view data);
Bytes HmacSha256(std::string_view key, std::string_view data);

/// Standard Base64 with padding.
std::string Base64Encode(const Bytes& data);
/// Nothing for text that is not standard Base64 (wrong alphabet, length or padding).
std::optional<Bytes> Base64Decode(std::string_view text);

/// AES in ECB mode with PKCS#7 padding; the key must be 16, 24 or 32 bytes (AES-128/192/256).
/// Throws std::invalid_argument for another key length.
Bytes AesEcbEncrypt(const Bytes& plain, const Bytes& key);
/// Nothing when the ciphertext length or padding is wrong; the same key rule as for encryption.
std::optional<Bytes> AesEcbDecrypt(const Bytes& cipher, const Bytes& key);

/// Bytes from the operating system's secure generator.
Bytes RandomBytes(size_t count);

}  // namespace Crypto

/// A version-4 GUID; text form is 36 lower-case characters with hyphens.
class Guid {
public:
    static Guid NewGuid();
    static std::optional<Guid> Parse(std::string_view text);
    std::string ToString() const;
    friend bool operator==(const Guid&, const Guid&) = default;
    const std::uint8_t* data() const { return bytes_; }

private:
    std::uint8_t bytes_[16] = {};
};

}  // namespace Engine

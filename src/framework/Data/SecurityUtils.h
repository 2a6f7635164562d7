#pragma once
/// SecurityUtils: the save files' text transformation (AES-ECB with PKCS#7 padding under the
/// key's UTF-8 bytes, then standard Base64) and an MD5 digest helper.
///
/// Failures throw CryptoException, whose text never contains the key.

#include <stdexcept>
#include <string>
#include <string_view>

namespace OFramework {

/// A text could not be encrypted or decrypted: the key has a wrong length, the text is not
/// Base64, or the ciphertext has a wrong length or padding.
class CryptoException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecurityUtils {
public:
    SecurityUtils() = delete;

    /// Base64 of the AES-ECB/PKCS#7 ciphertext of `str` under the UTF-8 bytes of `key`
    /// (16, 24 or 32 bytes). An empty `str` gives an empty result. Throws CryptoException for a
    /// key of another length.
    static std::string AesEncrypt(std::string_view str, std::string_view key);

    /// The inverse of AesEncrypt. An empty `str` gives an empty result. Throws CryptoException
    /// when `str` is not standard Base64, the ciphertext length or padding is wrong, or the key
    /// has a wrong length.
    static std::string AesDecrypt(std::string_view str, std::string_view key);

    /// Lower-case hexadecimal MD5 digest of the input's bytes, two digits per byte.
    static std::string GetMd5Hash(std::string_view input);
};

}  // namespace OFramework

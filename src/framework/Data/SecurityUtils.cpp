/*
 * Turns text into Base64 of its AES-ECB ciphertext and back, leaving the primitives to
 * Engine::Crypto and reporting bad keys and undecodable input as CryptoException. Empty input
 * returns before the key check, so it succeeds with a key of any length.
 */
#include "framework/Data/SecurityUtils.h"

#include "platform/Crypto.h"

namespace OFramework {
namespace {

bool IsAesKeyLength(size_t length) {
    return length == 16 || length == 24 || length == 32;
}

const char* const kBadKey = "the AES key must be 16, 24 or 32 bytes";

}  // namespace

std::string SecurityUtils::AesEncrypt(std::string_view str, std::string_view key) {
    if (str.empty()) return {};
    if (!IsAesKeyLength(key.size())) throw CryptoException(kBadKey);
    auto cipher =
        Engine::Crypto::AesEcbEncrypt(Engine::Crypto::ToBytes(str), Engine::Crypto::ToBytes(key));
    return Engine::Crypto::Base64Encode(cipher);
}

std::string SecurityUtils::AesDecrypt(std::string_view str, std::string_view key) {
    if (str.empty()) return {};
    if (!IsAesKeyLength(key.size())) throw CryptoException(kBadKey);
    auto cipher = Engine::Crypto::Base64Decode(str);
    if (!cipher) throw CryptoException("the text is not Base64");
    auto plain = Engine::Crypto::AesEcbDecrypt(*cipher, Engine::Crypto::ToBytes(key));
    // A wrong key usually shows up here as bad padding, but padding can match by chance, so a
    // returned text does not prove the key was right.
    if (!plain) throw CryptoException("the ciphertext has a wrong length or padding");
    return Engine::Crypto::ToString(*plain);
}

std::string SecurityUtils::GetMd5Hash(std::string_view input) {
    return Engine::Crypto::ToHex(Engine::Crypto::Md5(input));
}

}  // namespace OFramework

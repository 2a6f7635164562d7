/*
 * Checks hashing, HMAC, Base64, AES-ECB, random bytes and GUID text against fixed answers, round
 * trips and input that must be refused. Test data is written as hex or text and turned into Bytes,
 * and most results go back to hex or Base64 so that a mismatch prints readably. Two kinds of
 * refusal are kept apart: damaged data gives an empty optional, while an AES key of the wrong
 * length throws. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Crypto.h"

using namespace Engine;

namespace {

// Takes two digits at a time, so "6162" becomes the bytes 0x61 and 0x62. An empty string gives no
// bytes, and a lone last digit is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Adding to i instead of subtracting from size() keeps the unsigned size of an empty string
    // from wrapping around.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct HashCase {
    std::string input;
    const char* sha256;
    const char* md5;
};

TEST(CryptoTest, HashesMatchKnownAnswers) {
    // The third input has 56 characters: with the marker byte and the 8-byte length it needs 65
    // bytes, so both hashes must run a second 64-byte block.
    const std::vector<HashCase> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "8215ef0796a20bcaaae116d3876c664a"},
        {"The quick brown fox jumps over the lazy dog",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592",
         "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crypto::ToHex(Crypto::Sha256(c.input)), c.sha256) << c.input;
        EXPECT_EQ(Crypto::ToHex(Crypto::Md5(c.input)), c.md5) << c.input;
    }
}

TEST(CryptoTest, HmacSha256MatchesRfc4231) {
    // Test case 1 (binary key) and test case 2 (text key).
    EXPECT_EQ(Crypto::ToHex(Crypto::HmacSha256(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(Crypto::ToHex(Crypto::HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An empty key is a valid (if weak) key.
    EXPECT_EQ(Crypto::ToHex(Crypto::HmacSha256("", "")),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(CryptoTest, Base64MatchesRfc4648BothWays) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "+/+/"},
    };
    // The last pair covers the two non-alphanumeric symbols: the bits of fb ff bf split into the
    // 6-bit values 62, 63, 62, 63, which are "+/+/".
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Crypto::Base64Encode(Crypto::ToBytes(plain)), encoded);
        auto decoded = Crypto::Base64Decode(encoded);
        // Stops the test here on failure, because the next line dereferences the optional.
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(Crypto::ToString(*decoded), plain);
    }
    Bytes all;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end. 256 bytes are 85 groups of three plus one, so the encoding also ends in padding.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(Crypto::Base64Decode(Crypto::Base64Encode(all)), all);
}

TEST(CryptoTest, Base64DecodeRejectsWhatIsNotStandardBase64) {
    // Covers missing, surplus and misplaced padding, text after the padding, whitespace and the
    // URL-safe symbols. The last entry is four bytes long, so its length alone does not rule it
    // out.
    for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n",
                            " Zm9v", "Zm9-", "Zm9_", "Zm9v====", "Zg=A", "\xc3\xa9\xc3\xa9"})
        EXPECT_FALSE(Crypto::Base64Decode(bad).has_value()) << bad;
}

struct AesCase {
    const char* key;
    const char* plain;
    const char* cipher;  // hex; a whole PKCS#7 ciphertext or just its first block
};

TEST(CryptoTest, AesEcbMatchesKnownAnswers) {
    // FIPS-197 appendix C, one block for each key size; the 128-bit case in full, padding block
    // included (from `openssl enc -aes-128-ecb`).
    const std::vector<AesCase> cases = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a954f64f2e4e86e9eee82d20216684899"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {"6162636465666768696a6b6c6d6e6f70", "", "8e64ce873f174dbb2423fcd814580e15"},
    };
    for (const auto& c : cases) {
        Bytes key = FromHex(c.key), plain = FromHex(c.plain);
        Bytes cipher = Crypto::AesEcbEncrypt(plain, key);
        // Padding adds 1 to 16 bytes, so a plain text of 16 bytes grows to 32 and an empty one to
        // 16.
        ASSERT_EQ(cipher.size(), (plain.size() / 16 + 1) * 16);
        std::string expected = c.cipher;
        // Compares just the prefix that the case supplies. In ECB the first block does not depend
        // on what follows, so a one-block answer still holds although a padding block comes after
        // it.
        EXPECT_EQ(Crypto::ToHex(cipher).substr(0, expected.size()), expected) << c.key;
        EXPECT_EQ(Crypto::AesEcbDecrypt(cipher, key), plain);
    }
    // A save-file style round trip: JSON text under a 16-character text key, as Base64.
    Bytes key = Crypto::ToBytes("abcdefghijklmnop");
    // The text is 24 bytes, padded to 32, which makes 44 Base64 characters.
    std::string json = R"({"level":12,"coins":300})";
    EXPECT_EQ(Crypto::Base64Encode(Crypto::AesEcbEncrypt(Crypto::ToBytes(json), key)),
              "RTpfuP1RFQlCc+klqcQHVBjxAnpYzghndhXOZVV/13I=");
}

TEST(CryptoTest, AesDecryptOfDamagedInputGivesNothing) {
    Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
    // Nine bytes of text encrypt to one block of 16, so the two damaged copies below have 15 and
    // 17 bytes, one to either side of a whole block.
    Bytes good = Crypto::AesEcbEncrypt(Crypto::ToBytes("some text"), key);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes extended = good;
    extended.push_back(0);
    for (const Bytes& bad : {Bytes{}, Bytes(15, 1), truncated, extended})
        EXPECT_FALSE(Crypto::AesEcbDecrypt(bad, key).has_value()) << bad.size();
    // Whole blocks whose last plain block has a pad byte of 0, inconsistent pad bytes, or 17.
    for (const char* hex : {"c6a13b37878f5b826f4f8162a1c8d879", "33e35384fe816414cdc3d0886629745e",
                            "35d14e6d3e3a279cf01e343e34e7ded3"})
        EXPECT_FALSE(Crypto::AesEcbDecrypt(FromHex(hex), key).has_value()) << hex;
    // The same construction with a valid pad of two 0x02 bytes decrypts.
    EXPECT_EQ(Crypto::AesEcbDecrypt(FromHex("33b2480c85fa1dd653e8f83ccbdf529a"), key),
              Crypto::ToBytes(std::string(14, 'A')));
}

TEST(CryptoTest, AesRejectsKeysOfAnotherLength) {
    // 15 and 17 lie right beside the valid length 16, which catches a check that rounds or merely
    // sets a minimum.
    for (size_t n : {0u, 15u, 17u, 64u}) {
        EXPECT_THROW(Crypto::AesEcbEncrypt(Crypto::ToBytes("x"), Bytes(n, 1)),
                     std::invalid_argument);
        // The data is one whole block, so its length gives no reason to refuse it and the
        // exception must come from the key.
        EXPECT_THROW(Crypto::AesEcbDecrypt(Bytes(16, 0), Bytes(n, 1)), std::invalid_argument);
    }
}

TEST(CryptoTest, RandomBytesHaveTheAskedLengthAndDiffer) {
    EXPECT_TRUE(Crypto::RandomBytes(0).empty());
    // Two equal draws of 32 random bytes have a chance of 1 in 2^256, so the comparison below does
    // not fail by luck.
    Bytes a = Crypto::RandomBytes(32), b = Crypto::RandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(GuidTest, NewGuidsAreVersion4TextsAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text = Guid::NewGuid().ToString();
        ASSERT_EQ(text.size(), 36u);
        for (size_t k = 0; k < text.size(); ++k) {
            // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these indexes, 36 characters
            // in all.
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-');
            else
                EXPECT_TRUE((text[k] >= '0' && text[k] <= '9') ||
                            (text[k] >= 'a' && text[k] <= 'f'))
                    << text;
        }
        EXPECT_EQ(text[14], '4') << text;
        // The first digit of the fourth group carries the variant in its top bits, 10xx in binary,
        // which leaves 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_TRUE(seen.insert(text).second);
        EXPECT_EQ(Guid::Parse(text)->ToString(), text);
    }
}

TEST(GuidTest, ParseAcceptsTheHyphenatedFormOnly) {
    auto upper = Guid::Parse("0123ABCD-4567-89EF-0123-456789ABCDEF");
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(upper->ToString(), "0123abcd-4567-89ef-0123-456789abcdef");
    EXPECT_EQ(upper, Guid::Parse("0123abcd-4567-89ef-0123-456789abcdef"));
    // The last entry has the right length of 36 but ends in a space, so a length check alone would
    // let it through.
    for (const char* bad :
         {"", "0123abcd456789ef0123456789abcdef", "{0123abcd-4567-89ef-0123-456789abcdef}",
          "0123abcd-4567-89ef-0123-456789abcde", "0123abcd-4567-89ef-0123-456789abcdeff",
          "0123abcd_4567-89ef-0123-456789abcdef", "0123abcg-4567-89ef-0123-456789abcdef",
          "0123abcd-4567-89ef-0123-456789abcde "})
        EXPECT_FALSE(Guid::Parse(bad).has_value()) << bad;
}

}  // namespace

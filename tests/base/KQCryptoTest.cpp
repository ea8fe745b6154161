/*
 * Checks the hashes, RC4, Base64, hex and modular power of KQCrypto against known vectors and, for
 * large numbers, against OpenSSL. Small helpers turn strings into byte pointers and digests into
 * lowercase hex, so that expected values can be written as text. The decoding tables also pin down
 * refusals: a result of 0 stands for failure as well as for empty input. Random inputs come from
 * fixed seeds, so a failure repeats on the next run.
 */
#include "base/KQCrypto.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t* bytes, size_t count)
{
    return KQCrypto::encodeHex(bytes, count);
}

// The pointer reaches into the string's own storage and holds only while the string lives. A
// temporary as in bytesOf("abc") lasts until the end of the full expression, which covers the call
// that receives it.
const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string md5Hex(const std::string& text)
{
    KQCrypto::md5Context context{};
    KQCrypto::md5(bytesOf(text), text.size(), &context);
    return hex(context.digest, 16);
}

std::string sha256Hex(const std::string& text)
{
    KQCrypto::sha256Context context{};
    KQCrypto::sha256(bytesOf(text), text.size(), &context);
    return hex(context.digest, 32);
}

// The standard fixes the output of mt19937 for a given seed, so the bytes are the same on every
// platform.
std::vector<uint8_t> randomBytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

} // namespace

TEST(KQCryptoTest, Md5MatchesRfc1321Suite)
{
    struct Case
    {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.digest, md5Hex(c.text));
    }
}

TEST(KQCryptoTest, Md5InPiecesEqualsOneCall)
{
    const std::vector<uint8_t> data = randomBytes(1000, 1);
    // MD5 adds one byte and an 8-byte length to fill up its 64-byte blocks: 55 bytes just fit in
    // one block (55 + 9 = 64), 56 need a second. 119 and 120 are the same border one block later,
    // and 63 to 65 straddle the block size itself.
    for (uint64_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        KQCrypto::md5Context whole{};
        KQCrypto::md5(data.data(), length, &whole);
        for (uint64_t piece : {1u, 7u, 63u, 64u, 100u}) {
            SCOPED_TRACE(std::to_string(length) + " in pieces of " + std::to_string(piece));
            KQCrypto::md5Context parts{};
            parts.init();
            for (uint64_t at = 0; at < length; at += piece)
                parts.update(data.data() + at, std::min(piece, length - at));
            parts.final();
            EXPECT_EQ(hex(whole.digest, 16), hex(parts.digest, 16));
        }
    }
}

TEST(KQCryptoTest, Md5WithoutContextDoesNothing)
{
    // There is no result to check; the test passes when the call returns despite the null context.
    KQCrypto::md5(bytesOf("abc"), 3, nullptr);
}

TEST(KQCryptoTest, Sha256MatchesFips180Examples)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(c.digest, sha256Hex(c.text));
    }
}

TEST(KQCryptoTest, Rc4MatchesKnownStreamsAndRestores)
{
    struct Case
    {
        std::string key;
        std::string plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string data = c.plain;
        // RC4 works in place and XORs the data with a stream that depends on the key alone, so the
        // same call again restores the plain text.
        KQCrypto::rc4(bytesOf(c.key), c.key.size(), reinterpret_cast<uint8_t*>(data.data()), data.size());
        EXPECT_EQ(c.cipher, hex(bytesOf(data), data.size()));
        KQCrypto::rc4(bytesOf(c.key), c.key.size(), reinterpret_cast<uint8_t*>(data.data()), data.size());
        EXPECT_EQ(c.plain, data);
    }

    std::string data = "unchanged";
    KQCrypto::rc4(bytesOf("k"), 1, reinterpret_cast<uint8_t*>(data.data()), 0);
    KQCrypto::rc4(bytesOf("k"), 0, reinterpret_cast<uint8_t*>(data.data()), data.size());
    EXPECT_EQ("unchanged", data);
}

TEST(KQCryptoTest, Base64StopsAtEndMarkerAndOutputSize)
{
    struct Case
    {
        const char* what;
        const char* text;
        uint64_t size;
        std::string decoded;
        uint64_t result;
    };
    // " WFu" shows a blank counting as 0: the 6-bit values 0, 22, 5 and 46 join to 01 61 6E.
    // "TWFuTWE=" holds 5 bytes, so a size of 4 refuses it whole instead of returning the 3 that
    // fit.
    const Case cases[] = {
        {"full group", "TWFu", 8, "Man", 3},
        {"one pad", "TWE=", 8, "Ma", 2},
        {"two pads", "TQ==", 8, "M", 1},
        {"stops at padded group", "TQ==TWFu", 8, "M", 1},
        {"exactly the output size", "TWFuTWFu", 6, "ManMan", 6},
        {"one group more", "TWFuTWFu", 3, "", 0},
        {"one byte more", "TWFuTWE=", 4, "", 0},
        {"blank decodes as zero", " WFu", 8, "\x01\x61\x6e", 3},
        {"line break decodes as zero", "\nWFu", 8, "\x01\x61\x6e", 3},
        {"short last group", "TWFuTWE", 8, "ManMa", 5},
        {"single trailing character", "TWFuT", 8, "Man", 3},
        {"empty", "", 8, "", 0},
        {"no room", "TWFu", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four guard bytes follow the permitted size. They also keep data() non-null when the size
        // is 0, so that case tests the size alone.
        std::vector<uint8_t> out(c.size + 4, 0xEE);
        EXPECT_EQ(c.result, KQCrypto::decodeBase64(c.text, out.data(), c.size));
        if (c.result > 0) {
            EXPECT_EQ(c.decoded, std::string(reinterpret_cast<const char*>(out.data()), c.result));
        }
        for (size_t i = c.size; i < out.size(); ++i)
            EXPECT_EQ(0xEE, out[i]) << "written past the output at " << i;
    }
    uint8_t out[4];
    EXPECT_EQ(0u, KQCrypto::decodeBase64("TWFu", nullptr, 4));
    EXPECT_EQ(0u, KQCrypto::decodeBase64(nullptr, out, 4));
}

TEST(KQCryptoTest, DecodeHex)
{
    struct Case
    {
        const char* text;
        uint64_t size;
        const char* decoded;
        uint64_t result;
    };
    // A bad digit, an odd number of digits and an output too small for the whole text all give 0:
    // "0011" needs 2 bytes and has room for 1.
    const Case cases[] = {
        {"00ff10Ab", 4, "00ff10ab", 4}, {"0g", 4, "", 0}, {"abc", 4, "", 0}, {"0011", 1, "", 0}, {"", 4, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out[8] = {};
        EXPECT_EQ(c.result, KQCrypto::decodeHex(c.text, out, c.size));
        EXPECT_EQ(c.decoded, hex(out, c.result));
    }
    EXPECT_EQ("", KQCrypto::encodeHex(nullptr, 4));
}

TEST(KQCryptoTest, RsaComputesModularPower)
{
    // 4^13 mod 497 = 445
    const uint8_t base[] = {0x00, 0x04}, exponent[] = {0x00, 0x0D}, modulus[] = {0x01, 0xF1};
    // Numbers are big-endian and share one length: 01 F1 is 497, 00 0D is 13, and the result 445
    // comes back as 01 BD.
    uint8_t out[2] = {};
    ASSERT_TRUE(KQCrypto::rsa(base, exponent, modulus, 2, out));
    EXPECT_EQ("01bd", hex(out, 2));

    const uint8_t zero[2] = {};
    EXPECT_FALSE(KQCrypto::rsa(base, exponent, zero, 2, out));
    EXPECT_FALSE(KQCrypto::rsa(base, exponent, modulus, 0, out));
    EXPECT_FALSE(KQCrypto::rsa(nullptr, exponent, modulus, 2, out));

    const std::string key = "settings key";
    uint8_t hiddenExponent[2], hiddenModulus[2];
    std::memcpy(hiddenExponent, exponent, 2);
    std::memcpy(hiddenModulus, modulus, 2);
    // Exponent and modulus are each encrypted from the start of the key stream, not one after the
    // other, because rsa undoes them separately when it is given the key. The base stays plain.
    KQCrypto::rc4(bytesOf(key), key.size(), hiddenExponent, 2);
    KQCrypto::rc4(bytesOf(key), key.size(), hiddenModulus, 2);
    uint8_t fromHidden[2] = {};
    ASSERT_TRUE(KQCrypto::rsa(base, hiddenExponent, hiddenModulus, 2, fromHidden, bytesOf(key), key.size()));
    EXPECT_EQ("01bd", hex(fromHidden, 2));
}

TEST(KQCryptoTest, RsaAgreesWithOpenSslOnLargeNumbers)
{
    const size_t length = 32;
    for (unsigned seed : {2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<uint8_t> base = randomBytes(length, seed);
        const std::vector<uint8_t> exponent = randomBytes(length, seed + 100);
        std::vector<uint8_t> modulus = randomBytes(length, seed + 200);
        // With the top bit set the modulus is never zero and fills all 256 bits.
        modulus[0] |= 0x80;
        std::vector<uint8_t> ours(length);
        ASSERT_TRUE(KQCrypto::rsa(base.data(), exponent.data(), modulus.data(), length, ours.data()));

        BN_CTX* context = BN_CTX_new();
        BIGNUM* b = BN_bin2bn(base.data(), length, nullptr);
        BIGNUM* e = BN_bin2bn(exponent.data(), length, nullptr);
        BIGNUM* m = BN_bin2bn(modulus.data(), length, nullptr);
        BIGNUM* r = BN_new();
        ASSERT_EQ(1, BN_mod_exp(r, b, e, m, context));
        std::vector<uint8_t> reference(length);
        // Pads with leading zeros to the full length, as the output of rsa is; BN_bn2bin would
        // drop them and shift the comparison.
        ASSERT_EQ(static_cast<int>(length), BN_bn2binpad(r, reference.data(), length));
        BN_free(r);
        BN_free(m);
        BN_free(e);
        BN_free(b);
        BN_CTX_free(context);

        EXPECT_EQ(hex(reference.data(), length), hex(ours.data(), length));
    }
}

TEST(KQCryptoTest, MpIntBytes)
{
    const uint8_t bytes[] = {0x00, 0x00, 0x01, 0x02, 0x03};
    // Leading zero bytes do not count: 00 00 01 02 03 has 3 significant bytes. Output is padded on
    // the left to 4 bytes, and room for 2 is refused instead of cutting the number.
    const KQCrypto::mpInt value(bytes, sizeof(bytes));
    EXPECT_EQ(3u, value.getByteCount());
    uint8_t out[4];
    ASSERT_TRUE(value.getBytes(out, 4));
    EXPECT_EQ("00010203", hex(out, 4));
    EXPECT_FALSE(value.getBytes(out, 2));
    const KQCrypto::mpInt copy(value);
    EXPECT_EQ(3u, copy.getByteCount());
}

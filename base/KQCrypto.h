#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Digests, the RC4 stream cipher, Base64 decoding, hex encoding and decoding and a modular power. Every function
// works on caller-owned memory and keeps no state between calls.
class KQCrypto
{
public:
    struct md5Context
    {
        uint8_t digest[16];
        uint32_t count[2]; // message bits, low word first
        uint32_t state[4];
        uint8_t buffer[64];

        void init();
        void update(const uint8_t* data, uint64_t length);
        void final();
        void process(const uint8_t* block);
    };

    struct sha256Context
    {
        uint8_t digest[32];
        uint64_t count; // message bytes
        uint32_t state[8];
        uint8_t buffer[64];

        void init();
        void update(const uint8_t* data, uint64_t length);
        void final();
        void process(const uint8_t* block);
    };

    // Unsigned big integer in 16-bit limbs, least significant first.
    class mpInt
    {
    public:
        // From `length` bytes, most significant first.
        mpInt(const uint8_t* bytes, uint64_t length);
        mpInt(const mpInt& other) = default;
        mpInt& operator=(const mpInt& other) = default;

        // this ^ exponent mod modulus; 0 for a zero modulus.
        mpInt power(const mpInt& exponent, const mpInt& modulus) const;
        // Writes the value most significant byte first, right-aligned and zero-filled in
        // `size` bytes; false when it needs more.
        bool getBytes(uint8_t* out, uint64_t size) const;
        // Bytes of the value without leading zeros (0 for zero).
        uint64_t getByteCount() const;

    private:
        mpInt() = default;
        std::vector<uint16_t> limbs;
    };

    // Leaves the MD5 digest in context->digest; nothing for a null context.
    static void md5(const uint8_t* data, uint64_t length, md5Context* context);
    // RC4 in place; enciphering and deciphering are the same call. A key of 0 bytes leaves
    // the data unchanged.
    static void rc4(const uint8_t* key, uint64_t keyLength, uint8_t* data, uint64_t length);
    // Bytes written, or 0 when out is null, outSize is 0, text is empty or the text decodes to
    // more than outSize bytes. Characters outside the alphabet decode as 0.
    static uint64_t decodeBase64(const char* text, uint8_t* out, uint64_t outSize);
    // Bytes written, or 0 at the first non-hex digit or when the text does not fit.
    static uint64_t decodeHex(const char* text, uint8_t* out, uint64_t outSize);
    // Two lower-case digits per byte; empty for null data.
    static std::string encodeHex(const uint8_t* data, uint64_t length);
    // Leaves the SHA-256 digest in context->digest; nothing for a null context.
    static void sha256(const uint8_t* data, uint64_t length, sha256Context* context);
    // out := base ^ exponent mod modulus, all `length` bytes most significant first. With a
    // key, exponent and modulus are first deciphered with RC4 (copies; the inputs stay).
    // False for null arguments, a length of 0 or a zero modulus.
    static bool rsa(const uint8_t* base, const uint8_t* exponent, const uint8_t* modulus, uint64_t length, uint8_t* out,
                    const uint8_t* key = nullptr, uint64_t keyLength = 0);
};

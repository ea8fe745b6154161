#include "base/KQCrypto.h"

#include <cstring>

// Both digests load their words with memcpy: no alignment is needed and the compiler turns it
// into a plain load.
static inline uint32_t loadLittle32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    return value;
}

static inline void storeLittle32(uint8_t* p, uint32_t value)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    std::memcpy(p, &value, sizeof(value));
}

static inline uint32_t loadBig32(const uint8_t* p)
{
    // The casts come first because a byte promotes to int, and 0x80 or more shifted by 24 would
    // reach the sign bit. Building from single bytes needs no swap on any host.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
           | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
// The same holds for rotr.
static inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

static inline uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// MD5 (RFC 1321)

void KQCrypto::md5Context::init()
{
    count[0] = 0;
    count[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
}

// Word and constant are added before the round function, so the adds run alongside it. G's
// halves never share a bit, so they are added one by one; F takes its xor form, one operation
// shorter than the RFC's.
#define MD5_STEP(f, a, b, c, d, word, constant, shift)                                                                 \
    a += (word) + (constant);                                                                                          \
    f(a, b, c, d);                                                                                                     \
    a = rotl(a, shift) + b;

#define MD5_F(a, x, y, z) a += (z) ^ ((x) & ((y) ^ (z)));
#define MD5_G(a, x, y, z) a += ((x) & (z)) + ((y) & ~(z));
#define MD5_H(a, x, y, z) a += (x) ^ (y) ^ (z);
#define MD5_I(a, x, y, z) a += (y) ^ ((x) | ~(z));

// The steps rotate the roles of a, b, c and d through the argument order instead of moving values,
// so their sequence is fixed.
void KQCrypto::md5Context::process(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = loadLittle32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

    MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

// With 10 bytes buffered and 150 new ones, 54 complete the first block, 64 go straight to process
// and the last 32 wait in buffer.
void KQCrypto::md5Context::update(const uint8_t* data, uint64_t length)
{
    if (length == 0)
        return;
    uint64_t bits = (static_cast<uint64_t>(count[1]) << 32) | count[0];
    // The fill level belongs to the old count, so it is read before the new length is added: 100
    // earlier bytes are 800 bits, which leaves 36 buffered.
    const uint64_t buffered = (bits >> 3) & 63;
    // The count wraps modulo 2^64 bits, as RFC 1321 asks, for any length.
    bits += length << 3;
    count[0] = static_cast<uint32_t>(bits);
    count[1] = static_cast<uint32_t>(bits >> 32);

    uint64_t taken = 0;
    if (buffered > 0) {
        const uint64_t room = 64 - buffered;
        if (length < room) {
            std::memcpy(buffer + buffered, data, length);
            return;
        }
        std::memcpy(buffer + buffered, data, room);
        process(buffer);
        taken = room;
    }
    // Whole blocks straight from the caller's bytes.
    for (; length - taken >= 64; taken += 64)
        process(data + taken);
    if (taken < length)
        std::memcpy(buffer, data + taken, length - taken);
}

void KQCrypto::md5Context::final()
{
    // The length has to be saved first, because the padding goes through update too and would be
    // counted.
    uint8_t lengthBytes[8];
    storeLittle32(lengthBytes, count[0]);
    storeLittle32(lengthBytes + 4, count[1]);
    static const uint8_t padding[64] = {0x80};
    const uint64_t buffered = (count[0] >> 3) & 63;
    // Fills up to byte 56 of a block, leaving 8 for the length: 3 buffered bytes take 53, while 60
    // take 60 and spill into another block. The result is 1 to 64, so the 0x80 byte is always
    // included and the table is long enough.
    const uint64_t padLength = buffered < 56 ? 56 - buffered : 120 - buffered;
    update(padding, padLength);
    update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        storeLittle32(digest + 4 * i, state[i]);
}

void KQCrypto::md5(const uint8_t* data, uint64_t length, md5Context* context)
{
    if (context == nullptr)
        return;
    context->init();
    context->update(data, length);
    context->final();
}

// SHA-256 (FIPS 180-4)

static const uint32_t sha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void KQCrypto::sha256Context::init()
{
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    count = 0;
    std::memcpy(state, initial, sizeof(state));
}

void KQCrypto::sha256Context::process(const uint8_t* block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBig32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + sha256Constants[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// buffer serves only to complete a started block or to keep a short rest; with nothing buffered,
// whole blocks are processed in place.
void KQCrypto::sha256Context::update(const uint8_t* data, uint64_t length)
{
    uint64_t buffered = count & 63;
    count += length;
    while (length > 0) {
        if (buffered == 0 && length >= 64) {
            process(data);
            data += 64;
            length -= 64;
            continue;
        }
        const uint64_t room = 64 - buffered;
        const uint64_t part = length < room ? length : room;
        std::memcpy(buffer + buffered, data, part);
        buffered += part;
        data += part;
        length -= part;
        // A full block is processed at once, so buffer never holds 64 bytes between calls and
        // count & 63 stays its exact fill level.
        if (buffered == 64) {
            process(buffer);
            buffered = 0;
        }
    }
}

void KQCrypto::sha256Context::final()
{
    // Taken before the padding, which advances count. The length is stored in bits, high byte
    // first: 3 message bytes give seven zeros and 24.
    const uint64_t bits = count << 3;
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    static const uint8_t padding[64] = {0x80};
    const uint64_t buffered = count & 63;
    update(padding, buffered < 56 ? 56 - buffered : 120 - buffered);
    update(lengthBytes, 8);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<uint8_t>(state[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(state[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(state[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(state[i]);
    }
}

void KQCrypto::sha256(const uint8_t* data, uint64_t length, sha256Context* context)
{
    if (context == nullptr)
        return;
    context->init();
    context->update(data, length);
    context->final();
}

// RC4

void KQCrypto::rc4(const uint8_t* key, uint64_t keyLength, uint8_t* data, uint64_t length)
{
    // Without a key there is no key schedule; the data stays as it is.
    if (key == nullptr || keyLength == 0 || data == nullptr)
        return;
    // The table is built anew for each call, so the key stream starts over; data split across two
    // calls gives a different result from one call.
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // A key shorter than 256 bytes repeats, and bytes past the 256th are not used. The sum
        // wraps modulo 256, which keeps j inside the table.
        j = static_cast<uint8_t>(j + s[i] + key[static_cast<uint64_t>(i) % keyLength]);
        const uint8_t t = s[i];
        s[i] = s[j];
        s[j] = t;
    }
    uint8_t x = 0;
    uint8_t y = 0;
    for (uint64_t n = 0; n < length; ++n) {
        x = static_cast<uint8_t>(x + 1);
        y = static_cast<uint8_t>(y + s[x]);
        const uint8_t t = s[x];
        s[x] = s[y];
        s[y] = t;
        data[n] ^= s[static_cast<uint8_t>(s[x] + s[y])];
    }
}

// Base64 and hex

static const uint8_t base64End = 99;

static uint8_t base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return base64End;
    // A line break or space is not skipped: it takes a place in its group of four, as 'A' would.
    return 0;
}

// Turns four digits into three bytes: TWFu has the digits 19, 22, 5 and 46 and gives 77, 97 and
// 110, the letters Man. When room runs out the result is 0, though earlier bytes may already be in
// out.
uint64_t KQCrypto::decodeBase64(const char* text, uint8_t* out, uint64_t outSize)
{
    if (text == nullptr || out == nullptr || outSize == 0)
        return 0;
    const uint64_t n = std::strlen(text);
    if (n == 0)
        return 0;
    uint64_t o = 0;
    for (uint64_t i = 0; i < n; i += 4) {
        // Characters past the end of a short last group count as end markers, so that
        // nothing behind the text is read.
        const uint8_t a = base64Digit(text[i]);
        const uint8_t b = i + 1 < n ? base64Digit(text[i + 1]) : base64End;
        const uint8_t c = i + 2 < n ? base64Digit(text[i + 2]) : base64End;
        const uint8_t d = i + 3 < n ? base64Digit(text[i + 3]) : base64End;
        if (i + 1 >= n)
            return o;
        // Every byte is checked against the output size before it is written.
        if (o >= outSize)
            return 0;
        out[o] = static_cast<uint8_t>((a << 2) | ((b >> 4) & 0x03));
        // The end marker is caught before c is used, since its value 99 would otherwise be mixed
        // into the byte. TWE= passes this test and ends at d with 2 bytes.
        if (c == base64End)
            return o + 1;
        if (o + 1 >= outSize)
            return 0;
        out[o + 1] = static_cast<uint8_t>((b << 4) | ((c >> 2) & 0x0F));
        if (d == base64End)
            return o + 2;
        if (o + 2 >= outSize)
            return 0;
        out[o + 2] = static_cast<uint8_t>((c << 6) | (d & 0x3F));
        o += 3;
    }
    return o;
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint64_t KQCrypto::decodeHex(const char* text, uint8_t* out, uint64_t outSize)
{
    if (text == nullptr || out == nullptr)
        return 0;
    uint64_t o = 0;
    for (const char* p = text; *p != '\0'; p += 2) {
        const int high = hexDigit(p[0]);
        // With an odd number of digits p[1] is the terminator, which is no hex digit, so the call
        // returns 0 and p never steps past the end.
        const int low = high < 0 ? -1 : hexDigit(p[1]);
        if (low < 0 || o >= outSize)
            return 0;
        out[o++] = static_cast<uint8_t>((high << 4) | low);
    }
    return o;
}

std::string KQCrypto::encodeHex(const uint8_t* data, uint64_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    if (data == nullptr)
        return text;
    text.reserve(2 * length);
    for (uint64_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Modular power

KQCrypto::mpInt::mpInt(const uint8_t* bytes, uint64_t length)
{
    if (bytes == nullptr)
        return;
    // Rounded up, so that an odd length gets a limb for its single top byte: 01 02 03 becomes the
    // limbs 0x0203 and 0x0001, lowest first.
    limbs.assign((length + 1) / 2, 0);
    for (uint64_t k = 0; k < length; ++k) {
        const uint64_t fromRight = length - 1 - k;
        limbs[fromRight / 2] |= static_cast<uint16_t>(bytes[k] << (8 * (fromRight % 2)));
    }
    // No zero limb stays on top, and zero has no limbs at all. getByteCount and the test for a
    // zero modulus in power rely on this.
    while (!limbs.empty() && limbs.back() == 0)
        limbs.pop_back();
}

uint64_t KQCrypto::mpInt::getByteCount() const
{
    if (limbs.empty())
        return 0;
    return 2 * limbs.size() - (limbs.back() < 0x100 ? 1 : 0);
}

bool KQCrypto::mpInt::getBytes(uint8_t* out, uint64_t size) const
{
    if (out == nullptr || getByteCount() > size)
        return false;
    for (uint64_t k = 0; k < size; ++k) {
        const uint64_t fromRight = size - 1 - k;
        const uint64_t limb = fromRight / 2;
        out[k] = limb < limbs.size() ? static_cast<uint8_t>(limbs[limb] >> (8 * (fromRight % 2))) : 0;
    }
    return true;
}

// The arithmetic below keeps every value below the modulus in exactly as many limbs as the
// modulus has, so the helpers work on equal-sized limb vectors.
using Limbs = std::vector<uint16_t>;

// Compares from the top limb down, as the first difference decides. Equal values give true, so a
// sum equal to the modulus is reduced to 0.
static bool atLeast(const Limbs& x, const Limbs& y)
{
    for (size_t i = x.size(); i-- > 0;) {
        if (x[i] != y[i])
            return x[i] > y[i];
    }
    return true;
}

// Expects x >= y, or an x whose carry out of the top limb was cut off; in that case the last
// borrow is dropped and cancels the carry.
static void subtract(Limbs& x, const Limbs& y)
{
    int32_t borrow = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // d lies between -65536 and 65535, so adding 65536 on a borrow brings it back into a limb:
        // 0 - 1 becomes 65535 with borrow 1.
        int32_t d = static_cast<int32_t>(x[i]) - y[i] - borrow;
        borrow = d < 0 ? 1 : 0;
        x[i] = static_cast<uint16_t>(d + (borrow << 16));
    }
}

// x := (2x + bit) mod m, for x < m; `carry` is the bit shifted out of the top limb.
static void doubleAddMod(Limbs& x, uint32_t bit, const Limbs& m)
{
    uint32_t carry = bit;
    for (uint16_t& limb : x) {
        const uint32_t v = (static_cast<uint32_t>(limb) << 1) | carry;
        limb = static_cast<uint16_t>(v);
        carry = v >> 16;
    }
    // 2x + bit is at most 2m - 1, so one subtraction is enough. The carry must be tested too: for
    // m = 0xFFF1 and x = 0x9000 the limb holds only 0x2000, which is below m, and the subtraction
    // gives the correct 0x200F.
    if (carry != 0 || atLeast(x, m))
        subtract(x, m);
}

// x := (x + y) mod m, for x, y < m.
static void addMod(Limbs& x, const Limbs& y, const Limbs& m)
{
    uint32_t carry = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const uint32_t v = static_cast<uint32_t>(x[i]) + y[i] + carry;
        x[i] = static_cast<uint16_t>(v);
        carry = v >> 16;
    }
    if (carry != 0 || atLeast(x, m))
        subtract(x, m);
}

// a * b mod m by doubling and adding, one bit of b at a time from the top.
static Limbs multiplyMod(const Limbs& a, const Limbs& b, const Limbs& m)
{
    // A separate vector, because power passes the same one as a and b and both are read to the
    // end. For 5 * 6 mod 7 the bits 110 take result to 5, then through 3 to 1, then to 2.
    Limbs result(m.size(), 0);
    for (size_t i = b.size(); i-- > 0;) {
        for (int bit = 15; bit >= 0; --bit) {
            doubleAddMod(result, 0, m);
            if ((b[i] >> bit) & 1)
                addMod(result, a, m);
        }
    }
    return result;
}

KQCrypto::mpInt KQCrypto::mpInt::power(const mpInt& exponent, const mpInt& modulus) const
{
    mpInt result;
    const Limbs& m = modulus.limbs;
    if (m.empty())
        return result;
    // The base reduced modulo m, one bit at a time from its top.
    Limbs base(m.size(), 0);
    // The base may have more or fewer limbs than m; this loop also brings it to the size of m,
    // which addMod needs.
    for (size_t i = limbs.size(); i-- > 0;) {
        for (int bit = 15; bit >= 0; --bit)
            doubleAddMod(base, (limbs[i] >> bit) & 1, m);
    }
    Limbs value(m.size(), 0);
    value[0] = 1;
    // Modulo 1 the only valid value is 0; starting from 1 would break the rule that values stay
    // below the modulus.
    if (m.size() == 1 && m[0] == 1)
        value[0] = 0;
    // Squares for each bit and multiplies where it is 1: exponent 5, bits 101, goes from base to
    // base^2 to base^4 to base^5. Leading zero bits only square the 1, and an exponent of 0 leaves
    // it.
    for (size_t i = exponent.limbs.size(); i-- > 0;) {
        for (int bit = 15; bit >= 0; --bit) {
            value = multiplyMod(value, value, m);
            if ((exponent.limbs[i] >> bit) & 1)
                value = multiplyMod(value, base, m);
        }
    }
    result.limbs = value;
    while (!result.limbs.empty() && result.limbs.back() == 0)
        result.limbs.pop_back();
    return result;
}

bool KQCrypto::rsa(const uint8_t* base, const uint8_t* exponent, const uint8_t* modulus, uint64_t length, uint8_t* out,
                   const uint8_t* key, uint64_t keyLength)
{
    if (base == nullptr || exponent == nullptr || modulus == nullptr || out == nullptr || length == 0)
        return false;
    std::vector<uint8_t> e(exponent, exponent + length);
    std::vector<uint8_t> m(modulus, modulus + length);
    if (key != nullptr && keyLength > 0) {
        rc4(key, keyLength, e.data(), length);
        rc4(key, keyLength, m.data(), length);
    }
    const mpInt mod(m.data(), length);
    if (mod.getByteCount() == 0)
        return false;
    const mpInt result = mpInt(base, length).power(mpInt(e.data(), length), mod);
    return result.getBytes(out, length);
}

/*
 * Checks the codec against two plain models of its format: referencePack, which tries every
 * distance, and plainUnpack, which decodes symbol by symbol. A stream is an 8-byte header, the
 * letters kq77 and the decoded size with its high byte first, followed by groups. A group is a
 * flag byte and up to eight symbols, read from the top bit down: a clear bit is a literal byte, a
 * set bit a two-byte match or a single 0 that ends the group. Hand-made streams test the decoder's
 * rules, and packed samples must equal the model and decode back.
 */
#include "base/KQLZCodec.h"

#include "base/KQData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// dealloc comes first because alloc refuses the size the buffer already has. Empty input leaves
// the buffer without a block.
void fill(KQData& buffer, const Bytes& bytes)
{
    buffer.dealloc();
    if (bytes.empty())
        return;
    buffer.alloc(bytes.size(), false);
    std::memcpy(buffer.getPtr(), bytes.data(), bytes.size());
}

Bytes contents(const KQData& buffer)
{
    return Bytes(buffer.getPtr(), buffer.getPtr() + buffer.getSize());
}

Bytes header(uint32_t decodedSize)
{
    return {'k',
            'q',
            '7',
            '7',
            uint8_t(decodedSize >> 24),
            uint8_t(decodedSize >> 16),
            uint8_t(decodedSize >> 8),
            uint8_t(decodedSize)};
}

Bytes stream(uint32_t decodedSize, const Bytes& groups)
{
    Bytes bytes = header(decodedSize);
    bytes.insert(bytes.end(), groups.begin(), groups.end());
    return bytes;
}

// The encoder as its format describes it: every distance of the window, far end first.
Bytes referencePack(const Bytes& input, double factor)
{
    const int64_t n = static_cast<int64_t>(input.size());
    int64_t reach = 4095;
    // Entropy in bits per byte narrows the window: each byte value with share p adds -p log2 p.
    // Input of zeros alone has entropy 0 and keeps the reach of 4095; evenly spread bytes have 8,
    // and with a factor of 1.5 the reach becomes 4095 * exp(-1.5), rounded down to 913.
    if (factor > 0 && n > 0) {
        double counts[256] = {};
        for (uint8_t b : input)
            counts[b] += 1;
        double entropy = 0;
        for (double c : counts)
            if (c > 0)
                entropy -= c / n * std::log2(c / n);
        reach = static_cast<int64_t>(std::floor(4095.0 * std::exp(-entropy * factor / 8.0)));
    }
    Bytes out = header(static_cast<uint32_t>(n));
    size_t flagAt = 0;
    int symbols = 8;
    // Starts a group when the last one is full; the count begins at 8, so the first symbol opens
    // one too. The flag byte is kept by index, since out may move as it grows.
    auto open = [&] {
        if (symbols == 8) {
            flagAt = out.size();
            out.push_back(0);
            symbols = 0;
        }
    };
    const uint8_t* bytes = input.data();
    int64_t pos = 0;
    while (pos < n) {
        const int64_t window = std::min(reach, pos);
        int64_t bestLength = 0;
        int64_t bestDistance = 0;
        // The length field has 4 bits and stores the length less 2, so 15 + 2 = 17 is the longest
        // match.
        const int64_t cap = n - pos < 17 ? n - pos : 17;
        for (int64_t d = window; d >= 1; --d) {
            // A match may not be longer than its distance, so this encoder never writes one that
            // overlaps its own output, although the decoder accepts them.
            const int64_t limit = d < cap ? d : cap;
            int64_t length = 0;
            while (length < limit && bytes[pos - d + length] == bytes[pos + length])
                ++length;
            // Strictly greater, so of equally long matches the farthest wins. Another choice would
            // decode just as well but give a different stream from the codec's.
            if (length > bestLength) {
                bestLength = length;
                bestDistance = d;
            }
        }
        open();
        // A match of 2 at a distance below 256 would have 0 as its first byte, which is the end
        // marker. From length 3 on, the low four bits are at least 1.
        if (bestLength >= 3) {
            out[flagAt] |= uint8_t(0x80 >> symbols);
            out.push_back(uint8_t(((bestDistance >> 8) << 4) | (bestLength - 2)));
            out.push_back(uint8_t(bestDistance & 0xFF));
            pos += bestLength;
        } else {
            out.push_back(input[pos]);
            ++pos;
        }
        ++symbols;
    }
    // The end marker takes a symbol of its own. After a full group, and for empty input, it opens
    // a new one with flag 0x80.
    open();
    out[flagAt] |= uint8_t(0x80 >> symbols);
    out.push_back(0);
    return out;
}

Bytes packed(const Bytes& input, double factor)
{
    KQData in;
    KQData out;
    fill(in, input);
    KQLZCodec codec;
    EXPECT_TRUE(codec.pack(&in, &out, nullptr, nullptr, factor));
    return contents(out);
}

struct Sample
{
    const char* what;
    Bytes bytes;
};

// One generator feeds the samples in turn, so changing one alters those drawn after it. The order
// counts as well: a test below takes the text by its index, 5.
std::vector<Sample> samples()
{
    std::mt19937 random(7);
    std::vector<Sample> list;
    list.push_back({"one byte", {42}});
    list.push_back({"three bytes", {1, 2, 3}});
    list.push_back({"zeros", Bytes(9000, 0)});

    Bytes noise(6000);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    list.push_back({"noise", noise});

    Bytes binary(6000);
    for (uint8_t& b : binary)
        b = uint8_t(random() % 2);
    list.push_back({"two symbols", binary});

    Bytes text;
    const char* words[] = {"plug-in ", "reverb ", "delay ", "AAX ", "VST3 ", "preset\n", "a", "the "};
    while (text.size() < 8000) {
        const char* word = words[random() % 8];
        text.insert(text.end(), word, word + std::strlen(word));
    }
    list.push_back({"text", text});

    // Repeats farther apart than the window, nearer repeats inside it, and runs of one byte.
    Bytes mixed;
    Bytes block(300);
    for (uint8_t& b : block)
        b = uint8_t(random());
    while (mixed.size() < 14000) {
        switch (random() % 4) {
        case 0: mixed.insert(mixed.end(), block.begin(), block.end()); break;
        case 1: mixed.insert(mixed.end(), 1 + random() % 40, uint8_t(random())); break;
        // 5000 fresh bytes are more than the 4095 a distance can reach, so a block seen before
        // them is out of range.
        case 2:
            for (int i = 0; i < 5000; ++i)
                mixed.push_back(uint8_t(random()));
            break;
        default:
            for (int i = 0; i < 200; ++i)
                mixed.push_back(uint8_t("abcab"[i % 5]));
        }
    }
    list.push_back({"mixed", mixed});

    // Machine code from the running test program. It may differ from build to build, which does no
    // harm because the expected stream is computed, not stored.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    Bytes program(10000);
    self.seekg(20000);
    self.read(reinterpret_cast<char*>(program.data()), static_cast<std::streamsize>(program.size()));
    program.resize(static_cast<size_t>(self.gcount()));
    list.push_back({"program code", program});
    return list;
}

} // namespace

TEST(KQLZCodecTest, DecodesTheFormsOfTheFormat)
{
    Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    // 258 bytes: 256 in flag-0 groups, then two literals, the match 0x1F 0x02 and the end marker.
    Bytes farGroups;
    for (int i = 0; i < 256; ++i) {
        if (i % 8 == 0)
            farGroups.push_back(0);
        farGroups.push_back(uint8_t(i));
    }
    // 0x30 is 0011 0000: two literals, 256 and 257 cut to 0 and 1, then a match and the end
    // marker. The match starts 258 back, at the very first byte, and 258 + 17 gives the declared
    // 275.
    farGroups.insert(farGroups.end(), {0x30, 0, 1, 0x1F, 0x02, 0});
    Bytes farExpected;
    for (int i = 0; i < 258; ++i)
        farExpected.push_back(uint8_t(i));
    farExpected.insert(farExpected.end(), farExpected.begin(), farExpected.begin() + 17);

    struct Case
    {
        const char* what;
        Bytes input;
        bool accepted;
        Bytes output;
    };
    // S is the declared size. Flag 0x40 is a literal and an end marker, 0x20 two literals before
    // it, 0x60 a literal, a match and an end marker. The match 0x03 0x02 has length 3 + 2 = 5 and
    // distance 2, so "ab" grows to "abababa"; after a single literal the same distance points
    // before the output. With 0x03 0x01 the total of 6 passes an S of 3.
    const Case cases[] = {
        {"header alone", header(1), false, {}},
        {"nine bytes, one flag-0 group short of its literals", stream(1, {0}), false, {0}},
        {"decoded size 0", stream(0, {0x40, 'a', 0}), false, {}},
        {"one literal and the end marker", stream(1, {0x40, 'a', 0}), true, {'a'}},
        {"flag-0 group ending with the input, no end marker", stream(8, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}), true, eight},
        {"fewer symbols than S leave zeros", stream(4, {0x40, 'a', 0}), true, {'a', 0, 0, 0}},
        {"end marker mid-stream ends its group only", stream(2, {0x40, 'a', 0, 0x40, 'b', 0}), true, {'a', 'b'}},
        {"match 0x1F 0x02 copies 17 bytes from 258 back", stream(275, farGroups), true, farExpected},
        {"overlapping match repeats",
         stream(7, {0x30, 'a', 'b', 0x03, 0x02, 0}),
         true,
         {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"match before the first byte", stream(5, {0x60, 'a', 0x03, 0x02, 0}), false, {}},
        {"match of distance 0", stream(5, {0x60, 'a', 0x03, 0x00, 0}), false, {}},
        {"match past S", stream(3, {0x60, 'a', 0x03, 0x01, 0}), false, {}},
        {"literal past S", stream(1, {0x20, 'a', 'b', 0}), false, {}},
        {"group runs past the input", stream(3, {0x00, 'a', 'b', 'c'}), false, {}},
        {"literal group cut short", stream(3, {0x01, 'a', 'b'}), false, {}},
        {"match missing its second byte", stream(3, {0x40, 'a', 0x03}), false, {}},
        {"bad magic", {'k', 'q', '7', '8', 0, 0, 0, 1, 0x40, 'a', 0}, false, {}},
        {"size with the top bit set", stream(0x80000001u, {0x40, 'a', 0}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQData in;
        KQData out;
        fill(in, c.input);
        KQLZCodec codec;
        EXPECT_EQ(c.accepted, codec.unpack(&in, &out));
        if (c.accepted) {
            EXPECT_EQ(c.output, contents(out));
        }
    }
}

TEST(KQLZCodecTest, RefusesNullBuffersAndAnOutputOfExactlyS)
{
    KQLZCodec codec;
    KQData in;
    fill(in, stream(1, {0x40, 'a', 0}));
    KQData out;
    EXPECT_FALSE(codec.unpack(nullptr, &out));
    EXPECT_FALSE(codec.unpack(&in, nullptr));

    // An output that already has S bytes makes alloc refuse, and unpack fails with it; one of 5
    // bytes is resized to 1.
    KQData sized(1);
    EXPECT_FALSE(codec.unpack(&in, &sized));
    KQData larger(5);
    EXPECT_TRUE(codec.unpack(&in, &larger));
    EXPECT_EQ(Bytes{'a'}, contents(larger));
}

TEST(KQLZCodecTest, RefusesADeclaredSizeTheStreamCannotProduceBeforeAllocating)
{
    KQLZCodec codec;
    KQData in;
    KQData out;
    // One literal and the end marker that claim 2 GiB.
    fill(in, stream(0x7FFFFFFF, {0x40, 'a', 0}));
    EXPECT_FALSE(codec.unpack(&in, &out));
    EXPECT_EQ(0u, out.getSize());

    // The densest form: a short group of one literal and seven 17-byte matches (120 bytes from
    // 16), then a whole group of eight (136 bytes from 17).
    Bytes groups = {0x7F, 'a'};
    // 0x0F 0x01 is a match of 17 bytes at distance 1, which repeats the last byte. The leading
    // literal is needed, since a match has nothing to copy at the start. Together the groups give
    // 120 + 136 = 256 bytes, so 257 is one more than they can produce.
    for (int i = 0; i < 7; ++i)
        groups.insert(groups.end(), {0x0F, 0x01});
    groups.push_back(0xFF);
    for (int i = 0; i < 8; ++i)
        groups.insert(groups.end(), {0x0F, 0x01});
    fill(in, stream(256, groups));
    out.dealloc();
    ASSERT_TRUE(codec.unpack(&in, &out));
    EXPECT_EQ(Bytes(256, 'a'), contents(out));
    fill(in, stream(257, groups));
    // Emptied first, so that size 0 afterwards shows the refusal came before any allocation.
    out.dealloc();
    EXPECT_FALSE(codec.unpack(&in, &out));
    EXPECT_EQ(0u, out.getSize());
}

TEST(KQLZCodecTest, WideMatchCopiesLeaveNoBytesBehindTheLastSymbol)
{
    // 16 literals, then a 3-byte match from 16 back: the decoder may copy ahead, but what
    // lies behind the last symbol must stay zero.
    Bytes groups = {0};
    for (int i = 0; i < 8; ++i)
        groups.push_back(uint8_t('a' + i));
    groups.push_back(0);
    for (int i = 8; i < 16; ++i)
        groups.push_back(uint8_t('a' + i));
    // 0xC0 has two set bits: the match 0x01 0x10, length 3 from 16 back, and the end marker. That
    // makes 19 bytes of a declared 40, so 21 zeros must follow.
    groups.insert(groups.end(), {0xC0, 0x01, 0x10, 0});
    KQData in;
    KQData out;
    fill(in, stream(40, groups));
    KQLZCodec codec;
    ASSERT_TRUE(codec.unpack(&in, &out));
    Bytes expected(40, 0);
    for (int i = 0; i < 16; ++i)
        expected[i] = uint8_t('a' + i);
    expected[16] = 'a';
    expected[17] = 'b';
    expected[18] = 'c';
    EXPECT_EQ(expected, contents(out));
}

// Random streams long enough for the decoder's fast groups, decoded as the format reads: one
// symbol at a time, each checked before it is copied, overlapping matches byte by byte. The
// result and every output byte, those of a refused stream included, must be the same.
TEST(KQLZCodecTest, LongStreamsDecodeAsTheFormatReads)
{
    auto plainUnpack = [](const Bytes& stream, Bytes& out) {
        const size_t size =
            (size_t(stream[4]) << 24) | (size_t(stream[5]) << 16) | (size_t(stream[6]) << 8) | stream[7];
        out.assign(size, 0);
        size_t o = 0;
        size_t i = 8;
        while (i < stream.size()) {
            const uint8_t flags = stream[i++];
            if (flags == 0) {
                // A flag-0 group is checked as a whole: with fewer than eight bytes left on either
                // side, none is copied.
                if (stream.size() - i < 8 || size - o < 8)
                    return false;
                std::memcpy(out.data() + o, stream.data() + i, 8);
                i += 8;
                o += 8;
                continue;
            }
            for (int bit = 7; bit >= 0; --bit) {
                if (i >= stream.size())
                    return false;
                if ((flags & (1 << bit)) == 0) {
                    if (o >= size)
                        return false;
                    out[o++] = stream[i++];
                    continue;
                }
                const uint8_t b1 = stream[i++];
                // Leaves only this group; the outer loop goes on with the next flag byte, if there
                // is one.
                if (b1 == 0)
                    break;
                if (i >= stream.size())
                    return false;
                const size_t length = (b1 & 15u) + 2;
                const size_t distance = (size_t(b1 >> 4) << 8) | stream[i++];
                if (distance == 0 || distance > o || length > size - o)
                    return false;
                // Byte by byte, since a distance shorter than the length reads bytes this loop has
                // just written.
                for (size_t k = 0; k < length; ++k, ++o)
                    out[o] = out[o - distance];
            }
        }
        return true;
    };

    std::mt19937 random(11);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // Every even stream is sound; odd ones also hold overlapping matches, end markers inside,
        // bad distances, a cut end or a declared size that is too small or too large.
        const bool odd = round % 2 == 1;
        Bytes groups;
        size_t produced = 0;
        const size_t symbols = 100 + random() % 1500;
        for (size_t done = 0; done < symbols;) {
            const size_t flagAt = groups.size();
            groups.push_back(0);
            if (random() % 8 == 0) {
                for (int k = 0; k < 8; ++k)
                    groups.push_back(uint8_t(random()));
                produced += 8;
                done += 8;
                continue;
            }
            // Runs through all eight bits even when the wanted count is reached, so a stream
            // without a marker still ends on a complete group.
            for (int bit = 7; bit >= 0; --bit, ++done) {
                if (produced < 3 || random() % 3 == 0) {
                    groups.push_back(uint8_t(random()));
                    ++produced;
                    continue;
                }
                groups[flagAt] |= uint8_t(1 << bit);
                if (odd && random() % 200 == 0) {
                    groups.push_back(0);
                    break;
                }
                const size_t length = 3 + random() % 15;
                const size_t farthest = std::min<size_t>(produced, 4095);
                // Starting at length keeps source and copy apart; the second draw, for a distance
                // beyond the output so far, may still give an overlap.
                size_t distance = length + random() % 4096;
                if (odd && random() % 10 == 0)
                    distance = 1 + random() % length;
                if (odd && random() % 500 == 0)
                    distance = random() % 2 == 0 ? 0 : produced + 1 + random() % 8;
                else if (distance > farthest)
                    distance = 1 + random() % farthest;
                // A distance has 12 bits. Once 4095 bytes are out, this also turns the draws
                // beyond the start into valid ones, so that fault can arise only early in a
                // stream.
                if (distance > 4095)
                    distance = 4095;
                groups.push_back(uint8_t(((distance >> 8) << 4) | (length - 2)));
                groups.push_back(uint8_t(distance & 0xFF));
                produced += length;
            }
        }
        size_t declared = produced;
        // Off by up to 39 bytes either way, possibly by 0, so some of these rounds stay sound. The
        // cut below takes at most 19 bytes.
        if (odd && random() % 4 == 0)
            declared = random() % 2 == 0 ? produced - random() % 40 : produced + random() % 40;
        if (odd && random() % 4 == 0)
            groups.resize(groups.size() - random() % 20);
        const Bytes input = stream(uint32_t(declared), groups);

        SCOPED_TRACE("round " + std::to_string(round));
        Bytes expected;
        const bool accepted = plainUnpack(input, expected);
        refused += accepted ? 0 : 1;
        KQData in;
        KQData out;
        fill(in, input);
        KQLZCodec codec;
        ASSERT_EQ(accepted, codec.unpack(&in, &out));
        ASSERT_EQ(expected, contents(out));
    }
    // Both kinds came up.
    EXPECT_GT(refused, 20);
    EXPECT_LT(refused, 380);
}

TEST(KQLZCodecTest, PackGivesTheStreamOfTheFullWindowSearch)
{
    for (const Sample& sample : samples()) {
        for (double factor : {0.0, 1.5}) {
            SCOPED_TRACE(std::string(sample.what) + " factor " + std::to_string(factor));
            const Bytes stream = packed(sample.bytes, factor);
            // Compares the packed bytes themselves, so the codec must pick the same match as the
            // model at every position, ties included.
            EXPECT_EQ(referencePack(sample.bytes, factor), stream);

            KQData in;
            KQData out;
            fill(in, stream);
            KQLZCodec codec;
            ASSERT_TRUE(codec.unpack(&in, &out));
            EXPECT_EQ(sample.bytes, contents(out));
        }
    }
}

TEST(KQLZCodecTest, PackCountsANegativeFactorAsZero)
{
    const Bytes text = samples()[5].bytes;
    EXPECT_EQ(packed(text, 0), packed(text, -3));
}

TEST(KQLZCodecTest, PackOfEmptyInputIsAnEndMarkerThatDoesNotDecode)
{
    const Bytes stream = packed({}, 0);
    // Flag 0x80 makes the very first symbol the end marker. unpack refuses a decoded size of 0, so
    // empty input makes no round trip.
    EXPECT_EQ(Bytes({'k', 'q', '7', '7', 0, 0, 0, 0, 0x80, 0}), stream);
    KQData in;
    KQData out;
    fill(in, stream);
    KQLZCodec codec;
    EXPECT_FALSE(codec.unpack(&in, &out));
}

TEST(KQLZCodecTest, PackShrinksTheWindowForNoiseAndReportsEveryTenth)
{
    std::mt19937 random(3);
    Bytes input(100000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i / 1000) % 2 ? uint8_t(random()) : uint8_t(i % 7);

    KQData in;
    KQData out;
    fill(in, input);
    std::vector<float> fractions;
    auto record = [](float fraction, void* argument) {
        static_cast<std::vector<float>*>(argument)->push_back(fraction);
    };
    KQLZCodec codec;
    ASSERT_TRUE(codec.pack(&in, &out, record, &fractions, 0));
    ASSERT_EQ(10u, fractions.size());
    // Report i comes once at least (i + 1) tenths are done, as a match can step past the mark;
    // 1e-6 allows for float rounding.
    for (size_t i = 0; i < fractions.size(); ++i)
        EXPECT_GE(fractions[i], (i + 1) / 10.0f - 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, fractions.back());

    // A factor so large that the window is empty leaves only literals.
    KQData literal;
    ASSERT_TRUE(codec.pack(&in, &literal, nullptr, nullptr, 100));
    // The header takes 8 bytes, the literals 100,000, their flag bytes 12,500 and the end marker
    // 2, because the last group is full and the marker needs a flag of its own. That is 112,510
    // bytes.
    EXPECT_EQ(8 + input.size() + input.size() / 8 + 2, literal.getSize());
    EXPECT_LT(out.getSize(), literal.getSize());

    // An output that already has the packed size is refused, as in unpack.
    KQData same(literal.getSize());
    EXPECT_FALSE(codec.pack(&in, &same, nullptr, nullptr, 100));
    EXPECT_FALSE(codec.pack(nullptr, &same, nullptr, nullptr, 0));
}

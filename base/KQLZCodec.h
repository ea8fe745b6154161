#pragma once

#include "base/KQData.h"
#include "base/KQUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The kq77 stream: "kq77", the decoded size S (big-endian, below 2^31), then groups of one flag
// byte (bit 7 first) and up to eight symbols: a literal byte for a clear bit; for a set bit
// either the end marker (0x00) or a match b1 b2 of length (b1 & 15) + 2 and distance
// (b1 >> 4) * 256 + b2. A flag byte of 0 is followed by exactly eight literals.
class KQLZCodec
{
public:
    using Progress = void (*)(float fraction, void* argument);

    virtual ~KQLZCodec() = default;

    // Greedy encoder: at every position the longest match of 3 to 17 bytes whose source lies
    // wholly before the position, inside a window of at most 4095 bytes that shrinks with the
    // input's entropy H to 4095 * e^(-H * factor / 8); of equal matches the farthest wins.
    // `output` is sized to the stream; false when that fails or the input is 2 GiB or more.
    virtual bool pack(KQData* input, KQData* output, Progress progress, void* argument, double factor)
    {
        if (input == nullptr || output == nullptr)
            return false;
        const uint64_t size = input->getSize();
        if (size > static_cast<uint64_t>(INT32_MAX))
            return false;
        const uint8_t* bytes = input->getPtr();
        const int64_t length = static_cast<int64_t>(size);

        std::vector<uint8_t> stream;
        stream.reserve(size + size / 8 + 16);
        stream.resize(8);
        kq_int32tobuf(reinterpret_cast<char*>(stream.data()), 0x6b713737);
        kq_int32tobuf(reinterpret_cast<char*>(stream.data()) + 4, static_cast<int>(size));

        GroupWriter writer(stream);
        MatchFinder finder(bytes, length, window(bytes, size, factor));
        int64_t tenth = 1;
        int64_t position = 0;
        while (position < length) {
            const Match match = finder.find(position);
            if (match.length >= 3) {
                writer.match(match.length, match.distance);
                for (int64_t p = position; p < position + match.length; ++p)
                    finder.insert(p);
                position += match.length;
            } else {
                writer.literal(bytes[position]);
                finder.insert(position);
                ++position;
            }
            if (tenth <= 10 && position * 10 >= tenth * length) {
                while (tenth <= 10 && position * 10 >= tenth * length)
                    ++tenth;
                if (progress != nullptr)
                    progress(static_cast<float>(position) / static_cast<float>(length), argument);
            }
        }
        writer.endMarker();

        if (!output->alloc(stream.size(), false))
            return false;
        std::memcpy(output->getPtr(), stream.data(), stream.size());
        return true;
    }

    // Decodes the whole stream into `output`, sized to S zero bytes first. False for an S that
    // the stream's length cannot produce (checked before allocating), a stream that is not
    // consumed exactly, a symbol that needs bytes past the input's end, a match
    // that reaches before the first output byte, or symbols that would produce more than S
    // bytes; the output then holds what was decoded so far. A match of distance 0 is refused;
    // one longer than its distance repeats the bytes it produces, as overlapping LZ77 copies do.
    virtual bool unpack(KQData* input, KQData* output)
    {
        if (input == nullptr || input->getSize() < 9)
            return false;
        const uint8_t* in = input->getPtr();
        int magic = 0;
        kq_buftoint32(reinterpret_cast<const char*>(in), &magic);
        if (magic != 0x6b713737 || output == nullptr)
            return false;
        int decodedSize = 0;
        kq_buftoint32(reinterpret_cast<const char*>(in) + 4, &decodedSize);
        if (decodedSize < 0 || static_cast<uint64_t>(decodedSize) > largestDecodedSize(input->getSize() - 8)
            || !output->alloc(static_cast<uint64_t>(decodedSize), false))
            return false;

        Decoder decoder{in + 8, in + input->getSize(), output->getPtr(), output->getPtr() + decodedSize};
        return decoder.run();
    }

private:
    // The most bytes that `length` bytes of groups can produce. The densest group is 17 bytes,
    // a flag byte and eight matches of 17 bytes each; a shorter last group holds as many
    // matches as fit and at most one literal.
    static uint64_t largestDecodedSize(uint64_t length)
    {
        const uint64_t last = length % 17;
        uint64_t most = length / 17 * 136;
        if (last > 0)
            most += (last - 1) / 2 * 17 + (last - 1) % 2;
        return most;
    }

    struct Match
    {
        int64_t length = 0;
        int64_t distance = 0;
    };

    // ⌊4095 · e^(−H·f/8)⌋ with H the Shannon entropy of the byte values in bits per byte.
    static int64_t window(const uint8_t* bytes, uint64_t size, double factor)
    {
        if (factor <= 0 || size == 0)
            return 4095;
        uint64_t counts[256] = {};
        for (uint64_t i = 0; i < size; ++i)
            ++counts[bytes[i]];
        double entropy = 0;
        for (uint64_t count : counts) {
            if (count == 0)
                continue;
            const double p = static_cast<double>(count) / static_cast<double>(size);
            entropy -= p * std::log2(p);
        }
        const double shrunk = std::floor(4095.0 * std::exp(-entropy * factor / 8.0));
        return shrunk < 0 ? 0 : static_cast<int64_t>(shrunk);
    }

    // Collects symbols into groups of eight behind their flag byte.
    class GroupWriter
    {
    public:
        explicit GroupWriter(std::vector<uint8_t>& stream) : out(stream) {}

        void literal(uint8_t byte)
        {
            open();
            out.push_back(byte);
            close();
        }

        void match(int64_t length, int64_t distance)
        {
            open();
            out[flagAt] |= static_cast<uint8_t>(0x80 >> symbols);
            out.push_back(static_cast<uint8_t>(((distance >> 8) << 4) | (length - 2)));
            out.push_back(static_cast<uint8_t>(distance & 0xFF));
            close();
        }

        void endMarker()
        {
            open();
            out[flagAt] |= static_cast<uint8_t>(0x80 >> symbols);
            out.push_back(0);
        }

    private:
        std::vector<uint8_t>& out;
        size_t flagAt = 0;
        int symbols = 8;

        void open()
        {
            if (symbols < 8)
                return;
            flagAt = out.size();
            out.push_back(0);
            symbols = 0;
        }

        void close() { ++symbols; }
    };

    // Finds the same match as scanning every distance from the window's far end, but walks only
    // the earlier positions whose first three bytes hash like the current ones (every match of
    // three bytes or more is among them), oldest first, and stops at the first candidate that
    // reaches the longest possible length or once no nearer one can be longer.
    class MatchFinder
    {
    public:
        MatchFinder(const uint8_t* bytes, int64_t length, int64_t window) : data(bytes), size(length), reach(window)
        {
            // A chain never holds more than the ring's 4096 positions, so 8192 buckets keep
            // collisions rare while the table stays in the cache; small inputs get fewer. The
            // count changes only how many candidates share a chain, never the match found.
            int bits = 8;
            while (bits < 13 && (int64_t(1) << bits) < length)
                ++bits;
            shift = 64 - bits;
            ends.assign(size_t(1) << bits, Ends{});
            next.assign(ring + 1, -1);
        }

        Match find(int64_t position) const
        {
            Match best;
            const int64_t left = size - position;
            const int64_t window = reach < position ? reach : position;
            if (left < 3 || window < 3)
                return best;
            const int64_t cap = left < 17 ? left : 17;
            const int64_t lowest = position - window;
            // Plain pointers: unoptimised builds (the tests' tools) pack much faster without
            // the vectors' operator calls.
            const int32_t* links = next.data();
            int64_t candidate = ends.data()[bucket(position)].first;
            while (candidate >= 0 && candidate < lowest)
                candidate = links[candidate & ringMask];
            for (; candidate >= 0 && candidate < position; candidate = links[candidate & ringMask]) {
                const int64_t distance = position - candidate;
                if (distance <= best.length)
                    break;
                const int64_t limit = distance < cap ? distance : cap;
                const int64_t length = common(data + candidate, data + position, limit);
                if (length > best.length && length >= 3) {
                    best = {length, distance};
                    if (length == cap)
                        break;
                }
            }
            return best;
        }

        // Positions are inserted in increasing order, every one exactly once. The links live
        // in a ring of 4096 entries, enough for the largest window; a chain's oldest entry is
        // unlinked when its ring slot is reused, so every link followed is current.
        void insert(int64_t position)
        {
            if (size - position < 3)
                return;
            Ends* table = ends.data();
            int32_t* links = next.data();
            // Without branches: whether a position heads its chain is as good as random.
            const int64_t stale = position - ring;
            if (stale >= 0) {
                Ends& old = table[bucket(stale)];
                const bool heads = old.first == stale;
                const int32_t after = links[stale & ringMask];
                old.first = heads ? after : old.first;
                old.last = heads && after < 0 ? -1 : old.last;
            }
            Ends& chain = table[bucket(position)];
            const int32_t entry = static_cast<int32_t>(position);
            const bool empty = chain.last < 0;
            links[position & ringMask] = -1;
            // An empty chain links from the spare slot behind the ring.
            links[empty ? ring : chain.last & ringMask] = entry;
            chain.first = empty ? entry : chain.first;
            chain.last = entry;
        }

    private:
        static constexpr int64_t ring = 4096;
        static constexpr int64_t ringMask = ring - 1;

        // Oldest and newest position of a chain, -1 when it is empty.
        struct Ends
        {
            int32_t first = -1;
            int32_t last = -1;
        };

        const uint8_t* data;
        int64_t size;
        int64_t reach;
        int shift = 0;
        std::vector<Ends> ends;
        std::vector<int32_t> next;

        static uint64_t word(const uint8_t* bytes)
        {
            uint64_t value;
            std::memcpy(&value, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            value = __builtin_bswap64(value);
#endif
            return value;
        }

        size_t bucket(int64_t position) const
        {
            // The first byte lowest: its bits then reach the most bits of the product.
            const uint64_t key =
                (uint64_t(data[position + 2]) << 16) | (uint64_t(data[position + 1]) << 8) | data[position];
            return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> shift);
        }

        // Compares eight bytes at a time while both words lie inside the input.
        static int64_t common(const uint8_t* a, const uint8_t* b, int64_t limit)
        {
            int64_t n = 0;
            while (n + 8 <= limit) {
                const uint64_t difference = word(a + n) ^ word(b + n);
                if (difference != 0)
                    return n + (__builtin_ctzll(difference) >> 3);
                n += 8;
            }
            while (n < limit && a[n] == b[n])
                ++n;
            return n;
        }
    };

    // One pass over the groups; `in` and `out` advance with every symbol.
    struct Decoder
    {
        const uint8_t* in;
        const uint8_t* inEnd;
        uint8_t* out;
        uint8_t* outEnd;

        bool run()
        {
            uint8_t* const outStart = out;
            uint8_t* highWater = out;
            const bool done = decode(outStart, highWater);
            // Wide copies may have written ahead of the last symbol; those bytes stay zero.
            if (highWater > out)
                std::memset(out, 0, static_cast<size_t>(highWater - out));
            return done;
        }

        // A group takes at most 17 input bytes, but its last literal, copied as 17 bytes, may
        // read 16 bytes past them; it writes at most 8 copies of 17 bytes. With this much room
        // left on both sides a group is decoded without looking at either end.
        static constexpr ptrdiff_t roomyInput = 17 + 16;
        static constexpr ptrdiff_t roomyOutput = 8 * 17;

        // Locals rather than members in the loops: stores through `out` could alias the
        // members, which would then go back to memory at every symbol.
        bool decode(uint8_t* const outStart, uint8_t*& highWater)
        {
            const uint8_t* from = in;
            uint8_t* to = out;
            bool done = true;
            while (done && from < inEnd) {
                if (inEnd - from >= roomyInput && outEnd - to >= roomyOutput) {
                    if (to + roomyOutput > highWater)
                        highWater = to + roomyOutput;
                    done = roomyGroup(from, to, outStart);
                } else {
                    done = group(from, to, outStart);
                }
            }
            in = from;
            out = to;
            return done;
        }

        // Literal or match alike: 17 bytes from the input or from the output behind, chosen
        // without a branch, since the two follow each other at random. Only the rare cases
        // branch: the end marker, a bad distance, and a match longer than its distance, whose
        // bytes must be produced one by one.
        static bool roomyGroup(const uint8_t*& from, uint8_t*& to, uint8_t* const outStart)
        {
            const unsigned flags = *from++;
            if (flags == 0) {
                std::memcpy(to, from, 8);
                from += 8;
                to += 8;
                return true;
            }
            for (int bit = 7; bit >= 0; --bit) {
                const size_t isMatch = (flags >> bit) & 1u;
                const unsigned b1 = from[0];
                const size_t distance = (size_t(b1 >> 4) << 8) | from[1];
                const size_t length = 1 + isMatch * ((b1 & 15u) + 1);
                const size_t written = static_cast<size_t>(to - outStart);
                const size_t unusual =
                    isMatch & (size_t(b1 == 0) | size_t(distance < length) | size_t(distance > written));
                if (unusual != 0) {
                    if (b1 == 0) {
                        ++from;
                        return true;
                    }
                    if (distance == 0 || distance > written)
                        return false;
                    const uint8_t* source = to - distance;
                    for (size_t i = 0; i < length; ++i)
                        to[i] = source[i];
                    to += length;
                    from += 2;
                    continue;
                }
                const uintptr_t behind = reinterpret_cast<uintptr_t>(to) - distance;
                const uintptr_t literal = reinterpret_cast<uintptr_t>(from);
                const uint8_t* source =
                    reinterpret_cast<const uint8_t*>(literal + ((behind - literal) & (0 - isMatch)));
                // Loaded whole before it is stored: a match at least as far back as it is
                // long reads only bytes before `to`.
                uint8_t block[17];
                std::memcpy(block, source, sizeof(block));
                std::memcpy(to, block, sizeof(block));
                to += length;
                from += 1 + isMatch;
            }
            return true;
        }

        // Near either end: every symbol checks the bytes it needs.
        bool group(const uint8_t*& from, uint8_t*& to, uint8_t* const outStart) const
        {
            const uint8_t flags = *from++;
            if (flags == 0) {
                if (inEnd - from < 8 || outEnd - to < 8)
                    return false;
                std::memcpy(to, from, 8);
                from += 8;
                to += 8;
                return true;
            }
            for (int bit = 7; bit >= 0; --bit) {
                if (from >= inEnd)
                    return false;
                if ((flags & (1u << bit)) == 0) {
                    if (to >= outEnd)
                        return false;
                    *to++ = *from++;
                    continue;
                }
                const uint8_t b1 = *from++;
                if (b1 == 0)
                    return true;
                if (from >= inEnd)
                    return false;
                const uint8_t b2 = *from++;
                const size_t length = (b1 & 15u) + 2;
                const size_t distance = (size_t(b1 >> 4) << 8) | b2;
                if (distance == 0 || distance > size_t(to - outStart) || length > size_t(outEnd - to))
                    return false;
                const uint8_t* source = to - distance;
                for (size_t i = 0; i < length; ++i)
                    to[i] = source[i];
                to += length;
            }
            return true;
        }
    };
};

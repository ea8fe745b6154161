#include "tools/samplecatalogue/SampleImage.h"

#include <algorithm>
#include <array>

namespace {

// Passing an earlier result as crc continues the checksum over further bytes, because the
// inversion on entry undoes the one made on return.
uint32_t crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0)
{
    // Built once, on the first call. Each entry is the result of shifting one byte value through
    // eight steps of the reflected polynomial, so the loop below handles a whole byte per lookup.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(const std::vector<uint8_t>& bytes)
{
    // Starting a at 1 makes the sum of empty input 1. Reducing after every byte keeps both sums
    // below 65521, so they fit 16 bits each and cannot overflow.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void appendWord(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first, as PNG and the zlib trailer require: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the CRC below covers the four type letters as well.
    appendWord(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendWord(out, crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t offset = 0;
    do {
        const size_t length = std::min<size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length & 0xff));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length & 0xff));
        out.push_back(static_cast<uint8_t>((~length >> 8) & 0xff));
        out.insert(out.end(), raw.begin() + static_cast<long>(offset),
                   raw.begin() + static_cast<long>(offset + length));
        offset += length;
    } while (offset < raw.size());
    appendWord(out, adler32(raw));
    return out;
}

} // namespace

SampleImage::SampleImage(int width, int height)
    : pixelsWide(std::max(1, width))
    , pixelsHigh(std::max(1, height))
    , rgb(static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * 3, 0)
{}

void SampleImage::set(int x, int y, uint32_t colour)
{
    if (x < 0 || y < 0 || x >= pixelsWide || y >= pixelsHigh)
        return;
    uint8_t* pixel = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(pixelsWide) + static_cast<size_t>(x)) * 3];
    pixel[0] = static_cast<uint8_t>(colour >> 16);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour);
}

void SampleImage::fillGradient(uint32_t top, uint32_t bottom)
{
    for (int y = 0; y < pixelsHigh; ++y) {
        uint32_t colour = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int from = static_cast<int>((top >> shift) & 0xff);
            const int to = static_cast<int>((bottom >> shift) & 0xff);
            // The channels are mixed separately in signed arithmetic, since the difference may be
            // negative. With five rows from 0 to 255, row 1 gets 255 * 1 / 4 = 63 and the last row
            // exactly 255. The lower bound of 1 avoids dividing by zero for a single row.
            const int mixed = from + (to - from) * y / std::max(1, pixelsHigh - 1);
            colour |= static_cast<uint32_t>(mixed) << shift;
        }
        for (int x = 0; x < pixelsWide; ++x)
            set(x, y, colour);
    }
}

void SampleImage::fillRect(int x, int y, int width, int height, uint32_t colour)
{
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column)
            set(column, row, colour);
    }
}

void SampleImage::fillCircle(int centreX, int centreY, int radius, uint32_t colour)
{
    for (int row = centreY - radius; row <= centreY + radius; ++row) {
        for (int column = centreX - radius; column <= centreX + radius; ++column) {
            const int dx = column - centreX, dy = row - centreY;
            // Comparing squares avoids a root. Radius 0 sets one pixel and radius 1 a plus of
            // five.
            if (dx * dx + dy * dy <= radius * radius)
                set(column, row, colour);
        }
    }
}

std::vector<uint8_t> SampleImage::encodePNG() const
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    appendWord(header, static_cast<uint32_t>(pixelsWide));
    appendWord(header, static_cast<uint32_t>(pixelsHigh));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    appendChunk(png, "IHDR", header);

    std::vector<uint8_t> raw;
    const size_t stride = static_cast<size_t>(pixelsWide) * 3;
    raw.reserve((stride + 1) * static_cast<size_t>(pixelsHigh));
    for (int y = 0; y < pixelsHigh; ++y) {
        // PNG puts a filter byte before each row, hence the stride + 1 in the reservation.
        raw.push_back(0); // filter: none
        const auto row = rgb.begin() + static_cast<long>(static_cast<size_t>(y) * stride);
        raw.insert(raw.end(), row, row + static_cast<long>(stride));
    }
    appendChunk(png, "IDAT", zlibStored(raw));
    appendChunk(png, "IEND", {});
    return png;
}

#pragma once

#include <cstdint>
#include <vector>

// A small RGB picture drawn in code and written as a PNG file (8-bit RGB, one IDAT of stored
// deflate blocks, so no compression library is needed).
class SampleImage
{
public:
    SampleImage(int width, int height);

    // A vertical gradient from `top` to `bottom` (0xRRGGBB) over the whole picture.
    void fillGradient(uint32_t top, uint32_t bottom);
    void fillRect(int x, int y, int width, int height, uint32_t colour);
    void fillCircle(int centreX, int centreY, int radius, uint32_t colour);

    std::vector<uint8_t> encodePNG() const;

    int width() const { return pixelsWide; }
    int height() const { return pixelsHigh; }

private:
    void set(int x, int y, uint32_t colour);

    int pixelsWide;
    int pixelsHigh;
    std::vector<uint8_t> rgb;
};

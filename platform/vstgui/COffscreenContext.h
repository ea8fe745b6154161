#pragma once

#include "platform/vstgui/CDrawContext.h"

#include <cstdint>
#include <string>

namespace VSTGUI {

// A draw context on an image in memory (32-bit premultiplied ARGB, native byte order): the
// window copies it to the screen, and tests inspect it or write it as PNG.
class COffscreenContext : public CDrawContext
{
public:
    explicit COffscreenContext(const CPoint& size);
    ~COffscreenContext() override;

    int getWidth() const;
    int getHeight() const;
    const uint8_t* getData();
    int getStride() const;
    // The pixel at (x, y), not premultiplied; transparent outside the image.
    CColor getPixel(int x, int y);
    void clear(const CColor& color);
    bool writePNG(const std::string& path);

private:
    struct Surface;
    std::unique_ptr<Surface> surface;
};

} // namespace VSTGUI

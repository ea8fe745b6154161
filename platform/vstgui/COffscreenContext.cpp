/*
 * Draws into a cairo image surface in memory and hands the result out as raw bytes, single colours
 * or a PNG file. The constructor makes the surface first and then a cairo context on it, kept in
 * impl->cr. The methods that read pixels flush the surface beforehand, so that drawing still
 * pending in cairo reaches the memory they look at.
 */
#include "platform/vstgui/COffscreenContext.h"

#include "platform/vstgui/CDrawContextInternal.h"

#include <cmath>

namespace VSTGUI {

struct COffscreenContext::Surface
{
    cairo_surface_t* image = nullptr;
    ~Surface() { cairo_surface_destroy(image); }
};

COffscreenContext::COffscreenContext(const CPoint& size) : surface(std::make_unique<Surface>())
{
    // Rounding up keeps a partly covered last column or row, and the minimum of 1 keeps an empty
    // size drawable: 100.2 by 0 becomes 101 by 1.
    const int width = std::max(1, static_cast<int>(std::ceil(size.x)));
    const int height = std::max(1, static_cast<int>(std::ceil(size.y)));
    surface->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    impl->cr = cairo_create(surface->image);
}

COffscreenContext::~COffscreenContext()
{
    // The cairo context refers to the surface: it goes first.
    cairo_destroy(impl->cr);
    // impl outlives this body, because the base class destructor runs afterwards; null keeps it
    // from holding a dangling pointer.
    impl->cr = nullptr;
}

int COffscreenContext::getWidth() const
{
    return cairo_image_surface_get_width(surface->image);
}
int COffscreenContext::getHeight() const
{
    return cairo_image_surface_get_height(surface->image);
}
int COffscreenContext::getStride() const
{
    return cairo_image_surface_get_stride(surface->image);
}

const uint8_t* COffscreenContext::getData()
{
    cairo_surface_flush(surface->image);
    return cairo_image_surface_get_data(surface->image);
}

CColor COffscreenContext::getPixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return kTransparentCColor;
    // Rows lie a stride apart, which cairo may make larger than width * 4, so the row address
    // can't be computed from the width.
    const uint8_t* row = getData() + static_cast<ptrdiff_t>(y) * getStride();
    const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
    const uint8_t a = argb >> 24;
    auto unpremultiply = [a](uint32_t c) {
        // Adding a / 2 rounds to the nearest value: c = 64 with a = 128 gives (16320 + 64) / 128 =
        // 128. A zero alpha would divide by zero, so it yields 0.
        return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return CColor(unpremultiply((argb >> 16) & 0xff), unpremultiply((argb >> 8) & 0xff), unpremultiply(argb & 0xff), a);
}

void COffscreenContext::clear(const CColor& color)
{
    cairo_save(impl->cr);
    // SOURCE replaces the pixels, alpha included; with cairo's default operator a transparent
    // colour would leave the old picture standing. The save and restore keep this operator out of
    // later drawing.
    cairo_set_operator(impl->cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(impl->cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
    cairo_paint(impl->cr);
    cairo_restore(impl->cr);
}

bool COffscreenContext::writePNG(const std::string& path)
{
    cairo_surface_flush(surface->image);
    return cairo_surface_write_to_png(surface->image, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace VSTGUI

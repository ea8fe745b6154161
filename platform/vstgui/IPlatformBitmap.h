#pragma once

#include "platform/vstgui/CPoint.h"
#include "platform/vstgui/UTF8String.h"

#include <cstdint>
#include <memory>

namespace VSTGUI {

// A decoded PNG image. Its size is in pixels; the scale factor tells how many pixels make one
// point when it is drawn.
class IPlatformBitmap
{
public:
    IPlatformBitmap();
    ~IPlatformBitmap();
    IPlatformBitmap(const IPlatformBitmap&) = delete;
    IPlatformBitmap& operator=(const IPlatformBitmap&) = delete;

    // Null when the file cannot be read or is no PNG image.
    static std::shared_ptr<IPlatformBitmap> createFromPath(UTF8StringPtr path);
    // Null when the bytes are no PNG image.
    static std::shared_ptr<IPlatformBitmap> createFromMemory(const void* bytes, uint32_t size);
    // A file of the application bundle's Resources folder.
    static std::shared_ptr<IPlatformBitmap> createFromResource(UTF8StringPtr name);

    CPoint getSize() const;
    double getScaleFactor() const { return scaleFactor; }
    void setScaleFactor(double factor) { scaleFactor = factor > 0 ? factor : 1.0; }

    struct Impl;
    Impl* getImpl() const { return impl.get(); }

private:
    std::unique_ptr<Impl> impl;
    double scaleFactor = 1.0;
};

using PlatformBitmapPtr = std::shared_ptr<IPlatformBitmap>;

} // namespace VSTGUI

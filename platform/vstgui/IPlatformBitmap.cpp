#include "platform/vstgui/IPlatformBitmap.h"

#include "platform/vstgui/IPlatformBitmapInternal.h"
#include "platform/vstgui/VSTGUIPlatformInternal.h"

#include <cstring>
#include <string>

namespace VSTGUI {

IPlatformBitmap::IPlatformBitmap() : impl(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
IPlatformBitmap::~IPlatformBitmap() = default;

namespace {

struct MemoryReader
{
    const unsigned char* bytes;
    uint32_t size;
    uint32_t offset = 0;

    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length)
    {
        auto* reader = static_cast<MemoryReader*>(closure);
        if (length > reader->size - reader->offset)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, reader->bytes + reader->offset, length);
        reader->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

std::shared_ptr<IPlatformBitmap> fromSurface(cairo_surface_t* surface)
{
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto bitmap = std::make_shared<IPlatformBitmap>();
    bitmap->getImpl()->surface = surface;
    return bitmap;
}

} // namespace

std::shared_ptr<IPlatformBitmap> IPlatformBitmap::createFromPath(UTF8StringPtr path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    return fromSurface(cairo_image_surface_create_from_png(path));
}

std::shared_ptr<IPlatformBitmap> IPlatformBitmap::createFromMemory(const void* bytes, uint32_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    MemoryReader reader{static_cast<const unsigned char*>(bytes), size};
    return fromSurface(cairo_image_surface_create_from_png_stream(MemoryReader::read, &reader));
}

std::shared_ptr<IPlatformBitmap> IPlatformBitmap::createFromResource(UTF8StringPtr name)
{
    const std::string resources = bundleResourcesPath();
    if (resources.empty() || name == nullptr || *name == '\0')
        return nullptr;
    const std::string fileName(name);
    // Only plain file names are accepted; a slash could lead out of the folder.
    if (fileName.find('/') != std::string::npos)
        return nullptr;
    return createFromPath((resources + "/" + fileName).c_str());
}

CPoint IPlatformBitmap::getSize() const
{
    if (impl->surface == nullptr)
        return {};
    return {static_cast<CCoord>(cairo_image_surface_get_width(impl->surface)),
            static_cast<CCoord>(cairo_image_surface_get_height(impl->surface))};
}

} // namespace VSTGUI

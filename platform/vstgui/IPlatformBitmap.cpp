/*
 * Loads PNG files into cairo surfaces and reports their pixel size. A resource name is turned into
 * a path in the bundle and then takes the same way as any other path.
 */
#include "platform/vstgui/IPlatformBitmap.h"

#include "platform/vstgui/IPlatformBitmapInternal.h"
#include "platform/vstgui/VSTGUIPlatformInternal.h"

#include <string>

namespace VSTGUI {

IPlatformBitmap::IPlatformBitmap() : impl(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
IPlatformBitmap::~IPlatformBitmap() = default;

std::shared_ptr<IPlatformBitmap> IPlatformBitmap::createFromPath(UTF8StringPtr path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo hands back a surface object even on failure, and it still has to be destroyed.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto bitmap = std::make_shared<IPlatformBitmap>();
    // From here on the bitmap owns the surface.
    bitmap->impl->surface = surface;
    return bitmap;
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

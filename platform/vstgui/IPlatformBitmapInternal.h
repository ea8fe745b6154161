/*
 * Holds the cairo surface behind a bitmap and destroys it with the bitmap.
 */
#pragma once

#include "platform/vstgui/IPlatformBitmap.h"

#include <cairo.h>

namespace VSTGUI {

struct IPlatformBitmap::Impl
{
    cairo_surface_t* surface = nullptr;
    ~Impl()
    {
        if (surface != nullptr)
            cairo_surface_destroy(surface);
    }
};

} // namespace VSTGUI

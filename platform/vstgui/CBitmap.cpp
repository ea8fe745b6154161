#include "platform/vstgui/CBitmap.h"

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/IPlatformBitmapInternal.h"
#include "platform/vstgui/VSTGUIPlatformInternal.h"

namespace VSTGUI {

CBitmap::CBitmap(const CResourceDescription& description)
    : platformBitmap(IPlatformBitmap::createFromResource(description.getName()))
    , resourceName(description.getName())
{}

CBitmap::CBitmap(PlatformBitmapPtr platformBitmap) : platformBitmap(std::move(platformBitmap)) {}

CCoord CBitmap::getWidth() const
{
    // 200 pixels at a scale factor of 2 are 100 points.
    return platformBitmap ? platformBitmap->getSize().x / platformBitmap->getScaleFactor() : 0;
}

CCoord CBitmap::getHeight() const
{
    return platformBitmap ? platformBitmap->getSize().y / platformBitmap->getScaleFactor() : 0;
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset, float alpha) const
{
    if (context == nullptr || !platformBitmap || dest.isEmpty())
        return;
    cairo_t* cr = nativeContext(context);
    const double scale = platformBitmap->getScaleFactor();
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    // With dest.left 10 and offset.x 30 the image starts at -20, so its point 30 lands on 10. This
    // must precede the scaling, which would otherwise shrink the shift as well.
    cairo_translate(cr, dest.left - offset.x, dest.top - offset.y);
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr, platformBitmap->getImpl()->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha * context->getGlobalAlpha());
    cairo_restore(cr);
}

} // namespace VSTGUI

#pragma once

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/CResourceDescription.h"
#include "platform/vstgui/IPlatformBitmap.h"

namespace VSTGUI {

class CDrawContext;

// A reference-counted image. A bitmap whose resource is missing has no platform bitmap and a
// size of 0 x 0; drawing it draws nothing.
class CBitmap : public CBaseObject
{
public:
    explicit CBitmap(const CResourceDescription& description);
    explicit CBitmap(PlatformBitmapPtr platformBitmap);

    // Size in points: pixels divided by the scale factor.
    CCoord getWidth() const;
    CCoord getHeight() const;
    CPoint getSize() const { return {getWidth(), getHeight()}; }
    IPlatformBitmap* getPlatformBitmap() const { return platformBitmap.get(); }
    const UTF8String& getResourceName() const { return resourceName; }

    // Draws the part of the image whose top left corner is offset (points) into dest, clipped
    // to dest.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0), float alpha = 1.0f) const;

private:
    PlatformBitmapPtr platformBitmap;
    UTF8String resourceName;
};

} // namespace VSTGUI

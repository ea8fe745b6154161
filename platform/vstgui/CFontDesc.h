#pragma once

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/UTF8String.h"

#include <string>

namespace VSTGUI {

enum CTxtFace
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
    kUnderlineFace = 1 << 3,
    kStrikethroughFace = 1 << 4,
};

// A font by family name, size in points and face bits; resolved through fontconfig when drawn.
class CFontDesc : public CBaseObject
{
public:
    CFontDesc(const UTF8String& name = "Nunito", double size = 12.0, int32_t style = kNormalFace);

    const UTF8String& getName() const { return name; }
    double getSize() const { return size; }
    int32_t getStyle() const { return style; }
    void setName(const UTF8String& newName) { name = newName; }
    void setSize(double newSize) { size = newSize; }
    void setStyle(int32_t newStyle) { style = newStyle; }

    // The family and font file that the text renderer picks for this description (empty when
    // none is found); lets callers check that a bundled face is in use.
    bool getResolvedFace(std::string& family, std::string& file) const;

private:
    UTF8String name;
    double size;
    int32_t style;
};

using CFontRef = CFontDesc*;

} // namespace VSTGUI

/*
 * Resolves a font description to the face that Pango actually loads, by building a temporary Pango
 * context and font, reading the family and fontconfig file from it, and releasing them again.
 */
#include "platform/vstgui/CFontDesc.h"

#include "platform/vstgui/VSTGUIPlatformInternal.h"

#include <pango/pangofc-font.h>

namespace VSTGUI {

CFontDesc::CFontDesc(const UTF8String& name, double size, int32_t style) : name(name), size(size), style(style) {}

bool CFontDesc::getResolvedFace(std::string& family, std::string& file) const
{
    family.clear();
    file.clear();
    PangoFontMap* map = fontMap();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* description = createPangoFont(this);
    PangoFont* font = pango_font_map_load_font(map, context, description);
    // A failed load leaves both strings empty, so the result is false.
    if (font != nullptr) {
        PangoFontDescription* loaded = pango_font_describe(font);
        if (const char* loadedFamily = pango_font_description_get_family(loaded))
            family = loadedFamily;
        pango_font_description_free(loaded);
        if (PANGO_IS_FC_FONT(font)) {
            FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
            FcChar8* path = nullptr;
            // The path belongs to the pattern, so it is copied into file before the font is
            // released.
            if (pattern != nullptr && FcPatternGetString(pattern, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
        }
        g_object_unref(font);
    }
    pango_font_description_free(description);
    g_object_unref(context);
    // Success depends on the family alone; file can still be empty when the font isn't a
    // fontconfig one.
    return !family.empty();
}

} // namespace VSTGUI

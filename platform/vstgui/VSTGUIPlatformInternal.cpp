/*
 * Finds the resource folder of the bundle the program runs from, makes its fonts known to
 * fontconfig and turns a CFontDesc into a Pango description. The fonts have to be registered
 * before Pango builds its font map, so fontMap() does both inside one static initialiser.
 * bundleResourcesPath() feeds that step; when it returns an empty path, only the family alias is
 * loaded.
 */
#include "platform/vstgui/VSTGUIPlatformInternal.h"

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFontDesc.h"

#include <fontconfig/fontconfig.h>

#include <climits>
#include <unistd.h>

namespace VSTGUI {

namespace {

// The family the Parts call "Eurostile" is served by the bundled Michroma face.
const char* const fontAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Eurostile</family>
    <prefer><family>Michroma</family></prefer>
  </alias>
</fontconfig>
)";

void registerBundleFonts()
{
    FcConfig* config = FcConfigGetCurrent();
    const std::string resources = bundleResourcesPath();
    if (!resources.empty()) {
        const std::string fonts = resources + "/Fonts";
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(fonts.c_str()));
    }
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(fontAliases), FcFalse);
}

} // namespace

std::string bundleResourcesPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    const std::string image(buffer, static_cast<size_t>(length));
    // The last match counts, so with nested bundles the innermost one wins:
    // "/opt/A.app/Contents/MacOS/A" gives "/opt/A.app/Contents/Resources".
    const size_t macos = image.rfind("/Contents/MacOS/");
    if (macos == std::string::npos)
        return {};
    return image.substr(0, macos) + "/Contents/Resources";
}

PangoFontMap* fontMap()
{
    // Made once, after the bundle's fonts are known to fontconfig, and kept for the process.
    static PangoFontMap* map = [] {
        registerBundleFonts();
        return pango_cairo_font_map_new();
    }();
    return map;
}

// The caller owns the result and frees it with pango_font_description_free(). A null font takes
// the values of a default-constructed CFontDesc.
PangoFontDescription* createPangoFont(const CFontDesc* font)
{
    PangoFontDescription* description = pango_font_description_new();
    const CFontDesc fallback;
    const CFontDesc& desc = font != nullptr ? *font : fallback;
    pango_font_description_set_family(description, desc.getName().data());
    // An absolute size is in device units times PANGO_SCALE (1024), not in points, so 12 becomes
    // 12288 whatever the resolution.
    pango_font_description_set_absolute_size(description, desc.getSize() * PANGO_SCALE);
    pango_font_description_set_weight(description,
                                      (desc.getStyle() & kBoldFace) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description,
                                     (desc.getStyle() & kItalicFace) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

} // namespace VSTGUI

#pragma once

// Shared by the stand-in's sources only: the cairo and pango side of drawing and the bundle's
// resource folder.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

namespace VSTGUI {

class CDrawContext;
class CFontDesc;

cairo_t* nativeContext(const CDrawContext* context);
// Registers the bundle's fonts with fontconfig on first use and returns the font map that
// every layout is made with.
PangoFontMap* fontMap();
PangoFontDescription* createPangoFont(const CFontDesc* font);
// "<bundle>/Contents/Resources" of the bundle that holds the running program; empty outside one.
std::string bundleResourcesPath();

} // namespace VSTGUI

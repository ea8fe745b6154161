#include "platform/vstgui/CDrawContext.h"

#include "platform/vstgui/CDrawContextInternal.h"
#include "platform/vstgui/VSTGUIPlatformInternal.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {

void setSource(cairo_t* cr, const CColor& color, float alpha)
{
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0 * alpha);
}

void roundRectPath(cairo_t* cr, const CRect& rect, CCoord radius)
{
    // Limits the radius to half the shorter side: a 100 x 20 rectangle with radius 15 gets 10, so
    // its ends become half circles.
    const double r = std::min({radius, rect.getWidth() / 2, rect.getHeight() / 2});
    // Without a new sub-path the first arc would be joined by a line to whatever point was current
    // before.
    cairo_new_sub_path(cr);
    // The arcs run clockwise from the top right corner, as y grows downwards; cairo links each to
    // the one before with a straight line, which forms the sides.
    cairo_arc(cr, rect.right - r, rect.top + r, r, -M_PI / 2, 0);
    cairo_arc(cr, rect.right - r, rect.bottom - r, r, 0, M_PI / 2);
    cairo_arc(cr, rect.left + r, rect.bottom - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, rect.left + r, rect.top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace

cairo_t* nativeContext(const CDrawContext* context)
{
    // The caller only borrows the cairo context; Impl destroys it.
    return context->getImpl()->cr;
}

void CDrawContext::Impl::setFontDesc(CFontDesc* font)
{
    // Taking the new reference first matters when the same font is set again: giving up the old
    // one first could delete it.
    if (font != nullptr)
        font->remember();
    if (state.fontDesc != nullptr)
        state.fontDesc->forget();
    state.fontDesc = font;
}

CDrawContext::Impl::~Impl()
{
    // States saved but not restored still hold their font references.
    for (State& s : saved)
        if (s.fontDesc != nullptr)
            s.fontDesc->forget();
    if (state.fontDesc != nullptr)
        state.fontDesc->forget();
    if (cr != nullptr)
        cairo_destroy(cr);
}

CDrawContext::CDrawContext() : impl(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
CDrawContext::~CDrawContext() = default;

void CDrawContext::setFillColor(const CColor& color)
{
    impl->state.fill = color;
}
CColor CDrawContext::getFillColor() const
{
    return impl->state.fill;
}
void CDrawContext::setFrameColor(const CColor& color)
{
    impl->state.frame = color;
}
CColor CDrawContext::getFrameColor() const
{
    return impl->state.frame;
}
void CDrawContext::setFontColor(const CColor& color)
{
    impl->state.font = color;
}
CColor CDrawContext::getFontColor() const
{
    return impl->state.font;
}
void CDrawContext::setFont(CFontDesc* font)
{
    impl->setFontDesc(font);
}
CFontDesc* CDrawContext::getFont() const
{
    return impl->state.fontDesc;
}
void CDrawContext::setLineWidth(CCoord width)
{
    impl->state.lineWidth = width;
}
CCoord CDrawContext::getLineWidth() const
{
    return impl->state.lineWidth;
}
void CDrawContext::setGlobalAlpha(float alpha)
{
    impl->state.alpha = alpha;
}
float CDrawContext::getGlobalAlpha() const
{
    return impl->state.alpha;
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    cairo_t* cr = impl->cr;
    if (style != kDrawStroked) {
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        setSource(cr, impl->state.fill, impl->state.alpha);
        cairo_fill(cr);
    }
    if (style != kDrawFilled && impl->state.lineWidth > 0) {
        // The stroke lies inside the rectangle, as wide as the line width.
        const double half = impl->state.lineWidth / 2;
        cairo_rectangle(cr, rect.left + half, rect.top + half, rect.getWidth() - 2 * half, rect.getHeight() - 2 * half);
        cairo_set_line_width(cr, impl->state.lineWidth);
        setSource(cr, impl->state.frame, impl->state.alpha);
        cairo_stroke(cr);
    }
}

void CDrawContext::drawRoundRect(const CRect& rect, CCoord radius, CDrawStyle style)
{
    cairo_t* cr = impl->cr;
    if (style != kDrawStroked) {
        roundRectPath(cr, rect, radius);
        setSource(cr, impl->state.fill, impl->state.alpha);
        cairo_fill(cr);
    }
    if (style != kDrawFilled && impl->state.lineWidth > 0) {
        CRect inner = rect;
        inner.inset(impl->state.lineWidth / 2, impl->state.lineWidth / 2);
        // The path's radius shrinks with the inset so that the outer edge keeps the requested one:
        // radius 8 and line width 2 give a path radius of 7.
        roundRectPath(cr, inner, radius - impl->state.lineWidth / 2);
        cairo_set_line_width(cr, impl->state.lineWidth);
        setSource(cr, impl->state.frame, impl->state.alpha);
        cairo_stroke(cr);
    }
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to)
{
    cairo_t* cr = impl->cr;
    // Here the stroke is centred on the line: at y = 10 with width 1 it covers 9.5 to 10.5.
    cairo_move_to(cr, from.x, from.y);
    cairo_line_to(cr, to.x, to.y);
    cairo_set_line_width(cr, impl->state.lineWidth);
    setSource(cr, impl->state.frame, impl->state.alpha);
    cairo_stroke(cr);
}

// Unhinted metrics, so that a text is as wide as its font's advances say at any position: the
// pages place link buttons by character counts. Unhinted outlines to go with them: cairo cuts
// the glyph images of a run whose glyph boxes overlap ("Ta", "lt") to the boxes the metrics give,
// and a hinted outline may stand a pixel above its unhinted box, which took the top row off such
// a run's letters. Stating the hint style also keeps the machine's fontconfig setting out of it.
static PangoContext* createTextContext(cairo_t* cr)
{
    PangoContext* context = pango_font_map_create_context(fontMap());
    if (cr != nullptr)
        pango_cairo_update_context(cr, context);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

static void drawLayout(CDrawContext::Impl& impl, const UTF8String& text, const CRect& rect, CHoriTxtAlign align,
                       PangoEllipsizeMode ellipsize)
{
    if (text.empty() || rect.isEmpty())
        return;
    cairo_t* cr = impl.cr;
    PangoContext* context = createTextContext(cr);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = createPangoFont(impl.state.fontDesc);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // A single paragraph shows its line breaks as symbols; the ones that end a text (the time
    // texts end with a line feed) draw nothing on the Mac, so they are left out.
    size_t length = text.length();
    while (length > 0 && (text.data()[length - 1] == '\n' || text.data()[length - 1] == '\r'))
        --length;
    pango_layout_set_text(layout, text.data(), static_cast<int>(length));
    const int style = impl.state.fontDesc != nullptr ? impl.state.fontDesc->getStyle() : 0;
    if (style & (kUnderlineFace | kStrikethroughFace)) {
        PangoAttrList* attributes = pango_attr_list_new();
        if (style & kUnderlineFace)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style & kStrikethroughFace)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_width(layout, static_cast<int>(rect.getWidth() * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, ellipsize);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double height = static_cast<double>(logical.height) / PANGO_SCALE;
    double x = rect.left;
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - width) / 2;
    else if (align == kRightText)
        x = rect.right - width;
    const double y = rect.top + (rect.getHeight() - height) / 2;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
    setSource(cr, impl.state.font, impl.state.alpha);
    cairo_move_to(cr, std::round(x), std::round(y));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
}

void CDrawContext::drawString(const UTF8String& text, const CRect& rect, CHoriTxtAlign align, bool)
{
    // Text that is too wide is cut off by the clip, without an ellipsis; the unnamed last
    // parameter has no effect.
    drawLayout(*impl, text, rect, align, PANGO_ELLIPSIZE_NONE);
}

void CDrawContext::drawTruncatedString(const UTF8String& text, const CRect& rect, CHoriTxtAlign align, bool atStart)
{
    drawLayout(*impl, text, rect, align, atStart ? PANGO_ELLIPSIZE_START : PANGO_ELLIPSIZE_END);
}

CCoord CDrawContext::getStringWidth(const UTF8String& text)
{
    // The same context settings and font as in drawLayout make the measured width of a line agree
    // with the drawn one.
    PangoContext* context = createTextContext(impl->cr);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = createPangoFont(impl->state.fontDesc);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.length()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

void CDrawContext::setClipRect(const CRect& rect)
{
    cairo_rectangle(impl->cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    // cairo intersects the new clip with the current one, so a call can only narrow it;
    // restoreGlobalState brings the wider one back.
    cairo_clip(impl->cr);
}

CRect CDrawContext::getClipRect() const
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The extents are in current user coordinates, so a translation changes the numbers.
    cairo_clip_extents(impl->cr, &x1, &y1, &x2, &y2);
    return CRect(x1, y1, x2, y2);
}

void CDrawContext::saveGlobalState()
{
    cairo_save(impl->cr);
    impl->saved.push_back(impl->state);
    // The copy on the stack shares the font pointer and needs its own reference.
    if (impl->state.fontDesc != nullptr)
        impl->state.fontDesc->remember();
}

void CDrawContext::restoreGlobalState()
{
    // A restore without a matching save is ignored; passing it on would put the cairo context into
    // an error state.
    if (impl->saved.empty())
        return;
    cairo_restore(impl->cr);
    if (impl->state.fontDesc != nullptr)
        impl->state.fontDesc->forget();
    // The saved copy's font reference passes to the current state, so nothing is counted here.
    impl->state = impl->saved.back();
    impl->saved.pop_back();
}

void CDrawContext::translate(const CPoint& offset)
{
    // Adds to earlier translations and lasts until the enclosing state is restored.
    cairo_translate(impl->cr, offset.x, offset.y);
}

} // namespace VSTGUI

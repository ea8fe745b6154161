#include "ui/KQWIResources.h"

#include "ui/KQWIUIHelpers.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"

namespace {

struct FontSpec
{
    const char* family;
    double size;
    int32_t style;
};

constexpr int32_t plain = VSTGUI::kNormalFace;
constexpr int32_t bold = VSTGUI::kBoldFace;
constexpr int32_t underlined = VSTGUI::kUnderlineFace;

const FontSpec fontSpecs[KQWIResources::fontCount] = {
    {"Ubuntu", 14, plain},      {"Eurostile", 34, bold},    {"Nunito", 14, plain},        {"Nunito", 14, underlined},
    {"Ubuntu Mono", 13, plain}, {"Nunito", 12, underlined}, {"Nunito", 13, plain},        {"Nunito", 14, plain},
    {"Nunito", 13, bold},       {"Nunito", 15, plain},      {"Nunito", 15, underlined},   {"Eurostile", 36, bold},
    {"Eurostile", 42, bold},    {"Eurostile", 48, bold},    {"League Gothic", 24, plain}, {"League Gothic", 40, plain},
    {"Nunito", 16, bold},       {"Nunito", 14, plain},      {"Nunito", 10, plain},        {"Nunito", 11, plain},
    {"Nunito", 12, plain},      {"Nunito", 12, bold},
};

} // namespace

KQWIResources::KQWIResources()
{
    radioBitmap = loadBitmap("ButtonRadiobutton.png", 2.0);
    logoBitmap = loadBitmap("Orvanta-logo-white-medium.png", 2.0);
    // Needs logoBitmap loaded first. A logo of 100 x 50 points gives the rectangle 34, 34, 136,
    // 84.
    logoRect = VSTGUI::CRect(34, 34, 36 + logoBitmap->getWidth(), 34 + logoBitmap->getHeight());
    for (int i = 0; i < fontCount; ++i)
        fonts[i] = new VSTGUI::CFontDesc(fontSpecs[i].family, fontSpecs[i].size, fontSpecs[i].style);
}

KQWIResources::~KQWIResources()
{
    for (VSTGUI::CFontDesc* font : fonts)
        font->forget();
    logoBitmap->forget();
    radioBitmap->forget();
}

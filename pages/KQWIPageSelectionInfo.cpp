// The info panel: its layout and the hover callbacks of the captions, radios and format boxes.
#include "pages/KQWIPageSelection.h"

#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWIView.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

#include <cstring>

using VSTGUI::CRect;

namespace {

// In characters. It is also the longest piece the line loop takes when no line feed is left in the
// text.
constexpr int wrapWidth = 56;
constexpr double lineStep = 15;

} // namespace

// Rebuilds the whole panel. The caller puts the body text in infoText beforehand; it is replaced
// here by its wrapped form and cut into one label per line. A null bitmap counts as a picture of
// size zero.
void KQWIPageSelection::updateInfoScrollView(const std::string& title, VSTGUI::CBitmap* bitmap,
                                             const std::string& line1, const std::string& line2)
{
    const double w = bitmap != nullptr ? bitmap->getWidth() : 0;
    const double h = bitmap != nullptr ? bitmap->getHeight() : 0;
    infoTitle->setText(title);
    infoTitle->invalid();
    const bool pictured = w > 0 && h > 0;
    infoSeparator->setVisible(pictured);
    // The frame stands 2 pixels out on each side of the picture: for one of 100 by 80 it covers 8,
    // 28 to 112, 112 and the picture 10, 30 to 110, 110.
    if (pictured)
        infoSeparator->setViewSize(CRect(8, 28, w + 12, h + 32));
    infoImage->setViewSize(CRect(10, 30, w + 10, h + 30));
    infoImage->setBackground(bitmap);

    infoPlatformsLabel->setVisible(!line1.empty());
    // One rectangle of infoLine1's size is moved down for all three lines; for a picture 80 high
    // their tops are 165, 181 and 195.
    CRect lineRect = infoLine1->getViewSize();
    lineRect.moveTo(10, h + 85);
    infoPlatformsLabel->setViewSize(lineRect);
    lineRect.offset(0, 16);
    infoLine1->setViewSize(lineRect);
    infoLine1->setText(line1);
    lineRect.offset(0, 14);
    infoLine2->setViewSize(lineRect);
    infoLine2->setText(line2);

    // The container lets go of the labels here, so the list of plain pointers must be emptied with
    // it.
    for (VSTGUI::CTextLabel* label : infoLineLabels)
        infoScroll->removeView(label, true);
    infoLineLabels.clear();
    infoText = WebInstallerData::wordWrap(infoText, wrapWidth);

    CRect rect(10, 30, infoScroll->getWidth() - 10, 50);
    // Visibility counts as the caller left it, so a caller that shows a picture must make
    // infoImage visible before the call.
    if (infoImage->isVisible() && infoImage->getAlphaValue() > 0)
        rect.offset(0, infoImage->getHeight() + 1);
    // Each pass moves on by at least one character, so the loop ends. "ab\ncd" gives "ab", then
    // position 3 and "cd", then position 5, the end. An empty line still gets a label and keeps
    // its 15 pixels.
    for (size_t position = 0; position < infoText.size();) {
        const size_t lineFeed = infoText.find('\n', position);
        const bool cut = lineFeed == std::string::npos;
        const std::string line = infoText.substr(position, cut ? wrapWidth : lineFeed - position);
        VSTGUI::CTextLabel* label = createTextLabel(rect, line.c_str(), uiColorTable[1], uiColorTable[10],
                                                    VSTGUI::kLeftText, resources->fonts[18], uiColorTable[10]);
        infoScroll->addView(label);
        infoLineLabels.push_back(label);
        rect.offset(0, lineStep);
        position = cut ? position + line.size() : lineFeed + 1;
    }

    CRect content = infoScroll->getContainerSize();
    content.bottom = content.top + 200;
    infoScroll->setContainerSize(content);
    infoScroll->resetScrollOffset();
    infoScroll->setDirty(true);
}

// What a hovered caption, radio or box shows: its text as title, its explanation below.
void KQWIPageSelection::showHoverInfo(const std::string& title, const std::string& info)
{
    infoText = info;
    updateInfoScrollView(title, nullptr, "", "");
    infoImage->setVisible(false);
    dropPendingInfoClear();
}

// Called whenever new text goes up; otherwise the leave of the previous control would wipe that
// text at the end of its hold time.
void KQWIPageSelection::dropPendingInfoClear()
{
    infoClearPending.exchange(false);
    labelLeaveTime.exchange(0);
}

// With infoText empty no line labels are made. The pending flag is left alone; the idle step drops
// it itself.
void KQWIPageSelection::clearInfoPanel()
{
    infoText.clear();
    updateInfoScrollView("", nullptr, "", "");
}

// The context is the page, as set in addHoverLabel.
void KQWIPageSelection::hoverLabelEnterFunc(void* context, CKQHoverTextLabel* label)
{
    if (context == nullptr || label == nullptr)
        return;
    static_cast<KQWIPageSelection*>(context)->showHoverInfo(label->getText().getString(), label->info);
}

void KQWIPageSelection::hoverButtonEnterFunc(void* context, CKQWIKickButton* button)
{
    if (context == nullptr || button == nullptr)
        return;
    static_cast<KQWIPageSelection*>(context)->showHoverInfo(button->titleLabel->getText().getString(), button->info);
}

// The box does not know its format, so the page's formats are searched for it; a box found in none
// gives an empty title.
void KQWIPageSelection::hoverCheckboxEnterFunc(void* context, CKQWIOnOffButton* checkbox)
{
    if (context == nullptr || checkbox == nullptr)
        return;
    auto* page = static_cast<KQWIPageSelection*>(context);
    std::string title;
    if (page->data != nullptr)
        for (const Format& format : page->data->formats)
            if (format.checkbox != nullptr && static_cast<CKQWIOnOffButton*>(format.checkbox) == checkbox)
                title = std::strcmp(format.name, "AAX Native") == 0 ? "AAX" : format.name;
    page->showHoverInfo(title, checkbox->info);
}

// The three leave callbacks are one: the idle step clears the panel a second later.
void KQWIPageSelection::hoverLabelLeaveFunc(void* context, CKQHoverTextLabel*)
{
    if (context == nullptr)
        return;
    auto* page = static_cast<KQWIPageSelection*>(context);
    // The time goes in before the flag, so an idle step that sees the flag never pairs it with an
    // older time.
    page->labelLeaveTime.exchange(page->nowTicks());
    page->infoClearPending.exchange(true);
}

void KQWIPageSelection::hoverButtonLeaveFunc(void* context, CKQWIKickButton*)
{
    // The null label is fine here, as the label callback reads the context alone.
    hoverLabelLeaveFunc(context, nullptr);
}

void KQWIPageSelection::hoverCheckboxLeaveFunc(void* context, CKQWIOnOffButton*)
{
    hoverLabelLeaveFunc(context, nullptr);
}

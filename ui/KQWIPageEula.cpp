#include "ui/KQWIPageEula.h"

#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWIView.h"
#include "ui/KQUtilsDesktop.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CScrollbar.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

using VSTGUI::CRect;

std::string KQWIPageEula::readAgreement() const
{
    KQData file;
    if (!file.fromResource("LicenseAgreement.txt", 0) || file.getPtr() == nullptr)
        return {};
    const char* bytes = reinterpret_cast<const char*>(file.getPtr());
    const size_t size = static_cast<size_t>(file.getSize());
    // The search is bounded by the size, so a text without a NUL is taken whole.
    return std::string(bytes, std::find(bytes, bytes + size, '\0'));
}

KQWIPageEula::KQWIPageEula(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                           KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{}

void KQWIPageEula::setupPage()
{
    linkButtons.clear();
    setBackgroundColor(uiColorTable[4]);

    VSTGUI::CBitmap* logoBitmap = loadBitmap("Orvanta-logo-white-medium.png", 1.2);
    auto* logo = new VSTGUI::CViewContainer(
        CRect(53, 190, 53 + std::floor(logoBitmap->getWidth() + 0.5), 190 + std::floor(logoBitmap->getHeight() + 0.5)));
    logo->setBackground(logoBitmap);
    addView(logo);
    logoBitmap->forget();

    const struct
    {
        const char* text;
        CRect rect;
    } greeting[] = {{"Thank you for", CRect(0, 317, 474, 377)},
                    {"downloading the", CRect(0, 367, 474, 427)},
                    {"Orvanta", CRect(0, 417, 474, 477)},
                    {"Kitloom", CRect(0, 467, 474, 527)}};
    for (const auto& line : greeting)
        addView(createTextLabel(line.rect, line.text, uiColorTable[11], uiColorTable[10], VSTGUI::kCenterText,
                                resources->fonts[11], uiColorTable[10]));

    const std::string wrapped = KQWIDataHelper::wordWrap(readAgreement(), wrapWidth);
    const auto lineFeeds = std::count(wrapped.begin(), wrapped.end(), '\n');
    const double lineStep = resources->fonts[4]->getSize() + 4;

    auto* scrollView = new CKQWIScrollView(
        CRect(470, 136, 1063, 632), CRect(0, 0, 650, static_cast<double>(lineFeeds) * lineStep + 46),
        VSTGUI::CScrollView::kVerticalScrollbar | VSTGUI::CScrollView::kHorizontalScrollbar, 14);
    scrollView->setBackgroundColor(uiColorTable[10]);
    if (VSTGUI::CScrollbar* bar = scrollView->getVerticalScrollbar()) {
        bar->setScrollerColor(uiColorTable[16]);
        bar->setFrameColor(uiColorTable[17]);
        bar->setBackgroundColor(uiColorTable[10]);
    }
    addView(new CKQWIView(CRect(1051, 138, 1061, 630), uiColorTable[1]));

    CRect lineRect(6, 6, scrollView->getWidth() - 6, 6 + lineStep);
    size_t position = 0;
    while (position < wrapped.size()) {
        const size_t lineFeed = wrapped.find('\n', position);
        const size_t length = lineFeed == std::string::npos ? static_cast<size_t>(wrapWidth) : lineFeed - position;
        const std::string line = wrapped.substr(position, length);
        scrollView->addView(createTextLabel(lineRect, line.c_str(), uiColorTable[6], uiColorTable[10],
                                            VSTGUI::kLeftText, resources->fonts[4], uiColorTable[10]));

        const std::string link = KQWIDataHelper::extractURL(line);
        if (!link.empty()) {
            const size_t blanks = link.find_first_not_of(' ');
            const std::string address = link.substr(blanks);
            const CRect buttonRect(lineRect.left + static_cast<double>(blanks) * characterWidth, lineRect.top,
                                   lineRect.left + static_cast<double>(link.size()) * characterWidth, lineRect.bottom);
            auto* button = new CKQWILinkButton(buttonRect, this, tagLink, address.c_str(), scrollView,
                                               VSTGUI::kCenterText, resources->fonts[4], true);
            kq_strncpy(button->url, address.c_str(), 1024, '\0');
            // On the page's background, colour 4.
            setTitleColors(button, 4, 4, 11, 13, 10);
            linkButtons.push_back(button);
        }
        lineRect.offset(0, lineStep);
        position += length + 1;
    }
    addView(scrollView);

    new CKQWIKickButton(CRect(796, 644, 900, 680), this, tagAccept, "Accept", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    new CKQWIKickButton(CRect(908, 644, 1010, 680), this, tagDecline, "Decline", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    setVisible(false);
}

void KQWIPageEula::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getValue() <= 0.5f)
        return;
    switch (control->getTag()) {
    case tagLink:
        for (CKQWILinkButton* button : linkButtons)
            if (button == control) {
                kq_openurl(button->url);
                return;
            }
        return;
    case tagAccept:
        UserData::instance().agreement = true;
        reportResult(resultAccepted);
        return;
    case tagDecline: reportResult(resultDeclined); return;
    default: return;
    }
}

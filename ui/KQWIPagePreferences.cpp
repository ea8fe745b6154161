#include "ui/KQWIPagePreferences.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/KQUtilsDesktop.h"
#include "ui/KQWIReleaseNotes.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQVersion.h"
#include "base/KQWIDataHelper.h"
#include "platform/foundation/Settings.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CScrollbar.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cstring>

using VSTGUI::CColor;
using VSTGUI::CRect;

namespace {

const char* const applicationVersion = OV_VERSION;
const char* const applicationBuild = OV_BUILD_NUMBER;

// A line without a line feed after it is cut at this many characters.
constexpr size_t unterminatedLineLength = 72;

// Where each sub-view has its title.
const CRect subViewTitleRect(6, 30, 760, 50);

struct TextLine
{
    const char* text;
    CRect rect;
};

// A label in colour 6 on a transparent back.
void addLabel(const KQWIResources* resources, VSTGUI::CViewContainer* container, const CRect& rect, const char* text,
              VSTGUI::CHoriTxtAlign align, int font)
{
    const CColor& clear = uiColorTable[10];
    container->addView(createTextLabel(rect, text, uiColorTable[6], clear, align, resources->fonts[font], clear));
}

// Returns the bundled licence, or an empty string when the resource cannot be loaded or has no
// bytes. The text ends at the first zero byte or at the end of the data, whichever comes first, so
// the resource needs no terminator. The result is a copy and outlives the local KQData.
std::string licenceText()
{
    KQData file;
    if (!file.fromResource("LicenseAgreement.txt", 0) || file.getSize() == 0)
        return "";
    const char* bytes = reinterpret_cast<const char*>(file.getPtr());
    return std::string(bytes, strnlen(bytes, file.getSize()));
}

} // namespace

KQWIPagePreferences::KQWIPagePreferences(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                                         KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
    , subViewRect(6, 132, 760, rect.getHeight() - 6)
    , cardPanelRect(766, 132, rect.getWidth() - 6, rect.getHeight() - 52)
    , tabColors{CColor(0, 0, 0, 0), CColor(0, 0, 0, 0), uiColorTable[11], CColor(255, 255, 255, 255),
                CColor(128, 128, 128, 255)}
{
    setupPage();
}

std::string KQWIPagePreferences::webAddressForTag(int tag)
{
    const std::string site = applicationSetting("OV_WEBSITE");
    switch (tag) {
    case tagNewsletter: return site + "/#subscribe-newsletter";
    case tagSupport: return site + "/en/support.html";
    case tagMyAccount: return site + "/en/myplugins.html";
    case tagHomepage: return site;
    default: return "";
    }
}

// Colours a tab for its state; a null button is ignored. A selected tab has the same colours with
// and without the mouse over it, while an unselected one changes both background and font on
// hover. The title label is coloured separately, and the redraw is left to the caller.
void KQWIPagePreferences::setTabSelected(CKQWIKickButton* button, bool selected)
{
    if (button == nullptr)
        return;
    button->normalBackColor = selected ? tabColors[3] : tabColors[0];
    button->hoverBackColor = selected ? tabColors[3] : tabColors[1];
    button->normalFontColor = tabColors[2];
    button->hoverFontColor = selected ? tabColors[2] : tabColors[3];
    button->frameColor = tabColors[4];
    button->titleLabel->setBackColor(button->normalBackColor);
    button->titleLabel->setFontColor(button->normalFontColor);
    button->titleLabel->setFrameColor(button->frameColor);
}

VSTGUI::CScrollView* KQWIPagePreferences::addTextView(VSTGUI::CViewContainer* subView, const std::string& text,
                                                      double pointsPerCharacter)
{
    const double right = subViewRect.right;
    const double height = subViewRect.getHeight();
    const double lineStep = resources->fonts[4]->getSize() + 4;
    const auto lineFeeds = static_cast<double>(std::count(text.begin(), text.end(), '\n'));

    auto* scroll = new CKQWIScrollView(
        CRect(50, 80, right - 10, height - 110), CRect(0, 0, right - 20, lineFeeds * lineStep + 46),
        VSTGUI::CScrollView::kHorizontalScrollbar | VSTGUI::CScrollView::kVerticalScrollbar, 14, nullptr);
    scroll->setBackgroundColor(uiColorTable[10]);
    if (VSTGUI::CScrollbar* bar = scroll->getVerticalScrollbar()) {
        bar->setScrollerColor(uiColorTable[16]);
        bar->setFrameColor(uiColorTable[17]);
        bar->setBackgroundColor(uiColorTable[10]);
    }

    auto* track = createTextLabel(CRect(right - 22, 82, right - 12, height - 112), "", uiColorTable[8],
                                  uiColorTable[23], VSTGUI::kCenterText, resources->fonts[0], uiColorTable[22]);
    track->setFrameWidth(1);
    track->setRoundRectRadius(4);
    track->setStyle(VSTGUI::kRoundRectStyle);
    subView->addView(track);

    CRect line(6, 6, scroll->getWidth() - 6, 6 + lineStep);
    size_t position = 0;
    while (position < text.size()) {
        const size_t lineFeed = text.find('\n', position);
        const size_t length = lineFeed == std::string::npos ? unterminatedLineLength : lineFeed - position;
        const std::string lineText = text.substr(position, length);
        scroll->addView(createTextLabel(line, lineText.c_str(), uiColorTable[6], uiColorTable[10], VSTGUI::kLeftText,
                                        resources->fonts[4], uiColorTable[10]));

        const std::string link = KQWIDataHelper::extractURL(lineText);
        if (!link.empty()) {
            const size_t blanks = link.find_first_not_of(' ');
            const std::string address = blanks == std::string::npos ? "" : link.substr(blanks);
            auto* button = new CKQWILinkButton(CRect(line.left + blanks * pointsPerCharacter, line.top,
                                                     line.left + link.size() * pointsPerCharacter, line.bottom),
                                               this, tagTextLink, address.c_str(), scroll, VSTGUI::kCenterText,
                                               resources->fonts[4], true);
            kq_strncpy(button->url, address.c_str(), 1024, '\0');
            setTitleColors(button, 2, 2, 11, 13, 10);
        }
        line.offset(0, lineStep);
        position += length + 1;
    }
    subView->addView(scroll);
    return scroll;
}

void KQWIPagePreferences::setupPage()
{
    buildHead();
    buildSubViews();
    buildTabButtons();
    buildAboutView();
    buildReleaseNotesView();
    buildEulaView();
    buildCards();
    const double width = getViewSize().getWidth();
    const double height = getViewSize().getHeight();
    new CKQWIKickButton(CRect(width - 6 - 328, height - 46, width - 6, height - 11), this, tagBack, "Back", this,
                        VSTGUI::kCenterText, resources->fonts[14], true);

    showSubPage(0);
    setVisible(false);
}

void KQWIPagePreferences::buildHead()
{
    const CColor& clear = uiColorTable[10];
    setBackgroundColor(uiColorTable[4]);
    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    addView(logo);

    addView(createTextLabel(headerRect, "Global Preferences", uiColorTable[8], clear, VSTGUI::kCenterText,
                            resources->fonts[15], clear));
    addView(createTextLabel(CRect(0, 87, getViewSize().getWidth(), 107),
                            "Manage your account or read additional information about the Kitloom", uiColorTable[8],
                            clear, VSTGUI::kCenterText, resources->fonts[2], clear));
}

// About shows first; the card panel stays behind every sub-view.
void KQWIPagePreferences::buildSubViews()
{
    aboutView = new VSTGUI::CViewContainer(subViewRect);
    releaseNotesView = new VSTGUI::CViewContainer(subViewRect);
    eulaView = new VSTGUI::CViewContainer(subViewRect);
    cardPanel = new VSTGUI::CViewContainer(cardPanelRect);
    for (VSTGUI::CViewContainer* view : {aboutView, releaseNotesView, eulaView, cardPanel}) {
        view->setBackgroundColor(uiColorTable[2]);
        addView(view);
    }
    releaseNotesView->setVisible(false);
    eulaView->setVisible(false);
}

void KQWIPagePreferences::buildTabButtons()
{
    aboutButton = new CKQWIKickButton(CRect(46, 624, 226, 659), this, tagAbout, "About", this, VSTGUI::kCenterText,
                                      resources->fonts[14], true);
    releaseNotesButton = new CKQWIKickButton(CRect(224, 624, 404, 659), this, tagReleaseNotes, "Release Notes", this,
                                             VSTGUI::kCenterText, resources->fonts[14], true);
    eulaButton = new CKQWIKickButton(CRect(402, 624, 582, 659), this, tagEula, "EULA", this, VSTGUI::kCenterText,
                                     resources->fonts[14], true);
    for (CKQWIKickButton* button : {aboutButton, releaseNotesButton, eulaButton}) {
        setTabSelected(button, button == aboutButton);
        button->titleLabel->setFrameWidth(2);
    }
}

void KQWIPagePreferences::buildAboutView()
{
    const std::string title = std::string("About KL ") + applicationVersion;
    addLabel(resources, aboutView, subViewTitleRect, title.c_str(), VSTGUI::kCenterText, 16);
    const TextLine lines[] = {
        {"Version number:", CRect(56, 80, 373, 100)},
        {applicationVersion, CRect(256, 80, 760, 100)},
        {"Build number:", CRect(56, 100, 373, 120)},
        {applicationBuild, CRect(256, 100, 760, 120)},
    };
    for (const TextLine& line : lines)
        addLabel(resources, aboutView, line.rect, line.text, VSTGUI::kLeftText, 17);
}

void KQWIPagePreferences::buildReleaseNotesView()
{
    const std::string title = std::string("Release Notes KL ") + applicationVersion;
    addLabel(resources, releaseNotesView, subViewTitleRect, title.c_str(), VSTGUI::kCenterText, 16);
    releaseNotesScroll = addTextView(releaseNotesView, releaseNotesText, 7.0);
}

void KQWIPagePreferences::buildEulaView()
{
    addLabel(resources, eulaView, subViewTitleRect, "License Agreement", VSTGUI::kCenterText, 16);
    eulaScroll = addTextView(eulaView, KQWIDataHelper::wordWrap(licenceText(), 90), 6.5);
}

// The captions and buttons lie on the page, over the card panel.
void KQWIPagePreferences::buildCards()
{
    const TextLine captions[] = {
        {"Sign up for our Newsletter", CRect(776, 142, 1094, 162)},
        {"Read FAQ, download manuals or ", CRect(776, 242, 1094, 262)},
        {"contact our support", CRect(776, 260, 1094, 280)},
        {"Visit Orvanta website", CRect(776, 478, 1094, 498)},
    };
    for (const TextLine& caption : captions)
        addLabel(resources, this, caption.rect, caption.text, VSTGUI::kLeftText, 17);
    const struct
    {
        const char* title;
        int tag;
        CRect rect;
    } cards[] = {
        {"Newsletter", tagNewsletter, CRect(776, 172, 956, 207)},
        {"Support", tagSupport, CRect(776, 290, 956, 325)},
        {"My Account", tagMyAccount, CRect(776, 408, 956, 443)},
        {"Homepage", tagHomepage, CRect(776, 508, 956, 543)},
    };
    for (const auto& card : cards)
        new CKQWIKickButton(card.rect, this, card.tag, card.title, this, VSTGUI::kCenterText, resources->fonts[14],
                            true);
}

void KQWIPagePreferences::showSubPage(int n)
{
    if (n < 0 || n > 2 || aboutView == nullptr)
        return;
    aboutView->setVisible(n == 0);
    releaseNotesView->setVisible(n == 1);
    eulaView->setVisible(n == 2);
    // The text views being left or already hidden go back to their top here, while the one to be
    // shown is not touched. Going from EULA to About resets both; pressing EULA again while it is
    // open keeps its scroll position.
    if (n != 2)
        eulaScroll->resetScrollOffset();
    if (n != 1)
        releaseNotesScroll->resetScrollOffset();
    setTabSelected(aboutButton, n == 0);
    setTabSelected(releaseNotesButton, n == 1);
    setTabSelected(eulaButton, n == 2);
    invalid();
}

void KQWIPagePreferences::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getValue() <= 0.5f)
        return;
    const int tag = control->getTag();
    switch (tag) {
    case tagBack: reportResult(resultBack); return;
    case tagNewsletter:
    case tagSupport:
    case tagMyAccount:
    case tagHomepage: kq_openurl(webAddressForTag(tag).c_str()); return;
    case tagReleaseNotes: showSubPage(1); return;
    case tagEula: showSubPage(2); return;
    case tagAbout: showSubPage(0); return;
    case tagTextLink:
        if (auto* link = dynamic_cast<CKQWILinkButton*>(control))
            kq_openurl(link->url);
        return;
    default: return;
    }
}

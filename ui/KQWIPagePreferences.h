#pragma once

#include "ui/KQWIPageBase.h"

#include "platform/vstgui/CColor.h"

#include <string>

class CKQWIKickButton;
namespace VSTGUI {
class CScrollView;
}

// Page 13: About, Release Notes and EULA sub-views chosen by three tab buttons, four account
// cards that open pages of the maker's web site, and "Back" (result 0). Main thread only.
class KQWIPagePreferences : public KQWIPageBase
{
public:
    static constexpr int resultBack = 0;
    static constexpr int tagBack = 0;
    static constexpr int tagNewsletter = 1;
    static constexpr int tagSupport = 2;
    static constexpr int tagMyAccount = 3;
    static constexpr int tagHomepage = 4;
    static constexpr int tagReleaseNotes = 5;
    static constexpr int tagEula = 6;
    static constexpr int tagAbout = 7;
    // The web links in the release notes and the licence text.
    static constexpr int tagTextLink = 8;

    // Builds the page at once; it starts hidden, on About.
    KQWIPagePreferences(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                        KQWIResources* resources, void* parentHandle);

    void setupPage() override;
    // 0 About, 1 Release Notes, 2 EULA; any other n does nothing. The text view switched to
    // is always at its top: the hidden one is reset on the way.
    void showSubPage(int n);
    void valueChanged(VSTGUI::CControl* control) override;

    // The web-site address a button opens (web-site setting plus its path); empty for tags
    // that open nothing of their own.
    static std::string webAddressForTag(int tag);

    VSTGUI::CRect subViewRect;
    VSTGUI::CRect cardPanelRect;
    VSTGUI::CViewContainer* aboutView = nullptr;
    VSTGUI::CViewContainer* releaseNotesView = nullptr;
    VSTGUI::CViewContainer* eulaView = nullptr;
    VSTGUI::CViewContainer* cardPanel = nullptr;
    VSTGUI::CScrollView* eulaScroll = nullptr;
    VSTGUI::CScrollView* releaseNotesScroll = nullptr;
    CKQWIKickButton* aboutButton = nullptr;
    CKQWIKickButton* releaseNotesButton = nullptr;
    CKQWIKickButton* eulaButton = nullptr;
    // Unselected: back c0/c1, font c2/c3, frame c4; selected: back c3, font c2, frame c4.
    VSTGUI::CColor tabColors[5];

    // One label per line of text in a scroll view added to the sub-view, each line's first web
    // link covered by a button of tag 8 (pointsPerCharacter per character of the monospaced
    // font). A last line without line feed is cut at 72 characters.
    VSTGUI::CScrollView* addTextView(VSTGUI::CViewContainer* subView, const std::string& text,
                                     double pointsPerCharacter);

private:
    void setTabSelected(CKQWIKickButton* button, bool selected);
    // setupPage's blocks, in the order the views are added.
    void buildHead();
    void buildSubViews();
    void buildTabButtons();
    void buildAboutView();
    void buildReleaseNotesView();
    void buildEulaView();
    void buildCards();
};

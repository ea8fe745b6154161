/*
 * Puts the preferences page into an 1100 x 700 frame and works it by clicks at fixed points, as a
 * user would. The fixture starts each test on the About view, and expectShown then checks that one
 * sub view is visible and its tab alone is marked. The release notes are tested both as plain text
 * and as the labels made from it, and the line format checked in the one carries the counts in the
 * other. Web addresses end in a catcher shared by the process, while results for the page's owner
 * go to results.
 */
#include "ui/KQWIPagePreferences.h"

#include "tests/support/PageResults.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/UITestFrame.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/KQWIReleaseNotes.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CScrollView.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// The background of a selected tab button is white, and that of the others is transparent.
const CColor white(255, 255, 255, 255);
const CColor transparent(0, 0, 0, 0);

// Keeps empty lines within the text, but a line feed at the very end adds no empty line, so a test
// that cares about one must look at the text itself.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Links lie among the text labels in the scroll view, so the dynamic_cast picks them out. The
// pointers stay owned by the scroll view.
std::vector<CKQWILinkButton*> linkButtonsOf(VSTGUI::CScrollView* scroll)
{
    std::vector<CKQWILinkButton*> links;
    for (uint32_t i = 0; i < scroll->getNbContentViews(); ++i)
        if (auto* link = dynamic_cast<CKQWILinkButton*>(scroll->getContentView(i)))
            links.push_back(link);
    return links;
}

// Looks at direct children only, in view order, so the expected texts must be listed in the order
// in which the views were added.
std::vector<std::string> labelTextsOf(VSTGUI::CViewContainer* container)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < container->getNbViews(); ++i)
        if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(container->getView(i)))
            texts.push_back(label->getText().getString());
    return texts;
}

class KQWIPagePreferencesTest : public ::testing::Test
{
protected:
    // Links go to the process's catcher, made before anything reads the desktop settings.
    TempRoot root;
    OpenedLinks& opened = OpenedLinks::instance();
    // The page is given a pointer to these, so they are declared before the frame and are
    // destroyed after it.
    KQWIResources resources;
    UITestFrame frame{CRect(0, 0, 1100, 700)};
    KQWIPagePreferences* page = nullptr;
    PageResults results;

    // Compares the whole frame with the stored image of that name, so anything else drawn in the
    // frame counts too.
    void expectReference(const std::string& name) { expectMatchesReference(frame.get(), KQ_UI_TEST_DATA, name); }

    void SetUp() override
    {
        // The catcher lives as long as the process, so addresses left by an earlier test would be
        // counted in this one.
        opened.clear();
        page = new KQWIPagePreferences(nullptr, CRect(0, 0, 1100, 700), 13, &resources, nullptr);
        page->setResultCallback(&PageResults::callback, &results);
        frame->addView(page);
        // The page is built hidden, so the sub view is chosen first and the page shown afterwards.
        page->showSubPage(0);
        page->setVisible(true);
    }

    // Selection changes the background only; font and frame colours are the same either way. The
    // stored normal colour is checked along with the label's present one, so that the two cannot
    // drift apart.
    void expectSelected(CKQWIKickButton* button, bool selected)
    {
        EXPECT_EQ(selected ? white : transparent, button->normalBackColor);
        EXPECT_EQ(selected ? white : transparent, button->titleLabel->getBackColor());
        EXPECT_EQ(uiColorTable[11], button->titleLabel->getFontColor());
        EXPECT_EQ(CColor(128, 128, 128, 255), button->titleLabel->getFrameColor());
    }

    // n is 0 for About, 1 for Release Notes and 2 for the EULA. The views and their buttons are
    // checked together, as they have to change together.
    void expectShown(int n)
    {
        EXPECT_EQ(n == 0, page->aboutView->isVisible());
        EXPECT_EQ(n == 1, page->releaseNotesView->isVisible());
        EXPECT_EQ(n == 2, page->eulaView->isVisible());
        expectSelected(page->aboutButton, n == 0);
        expectSelected(page->releaseNotesButton, n == 1);
        expectSelected(page->eulaButton, n == 2);
    }
};

TEST_F(KQWIPagePreferencesTest, BuildsHiddenOnAboutWithTheFixedRectangles)
{
    // A page of its own on the stack, because the fixture's page has already been shown by SetUp.
    KQWIPagePreferences fresh(nullptr, CRect(0, 0, 1100, 700), 13, &resources, nullptr);
    EXPECT_FALSE(fresh.isVisible());
    // Both rectangles keep 6 points to the page's edges and to each other: 694 = 700 - 6, 1094 =
    // 1100 - 6 and 766 = 760 + 6.
    EXPECT_EQ(CRect(6, 132, 760, 694), fresh.subViewRect);
    EXPECT_EQ(CRect(766, 132, 1094, 648), fresh.cardPanelRect);
    EXPECT_TRUE(fresh.aboutView->isVisible());
    EXPECT_FALSE(fresh.releaseNotesView->isVisible());
    EXPECT_EQ((std::vector<std::string>{"About KL 1.4.0", "Version number:", "1.4.0", "Build number:", "23724"}),
              labelTextsOf(fresh.aboutView));
}

TEST_F(KQWIPagePreferencesTest, TabButtonsSwitchSubViewsAndResetTheOtherText)
{
    expectShown(0);
    // The tab buttons share the row at y = 640: About is at x = 100, Release Notes at 300 and the
    // EULA at 500.
    frame.click(300, 640);
    expectShown(1);

    page->releaseNotesScroll->setScrollOffset(CPoint(0, 200));
    frame.click(300, 640);
    EXPECT_EQ(200, page->releaseNotesScroll->getScrollOffset().y) << "choosing the shown view keeps its place";

    frame.click(500, 640);
    expectShown(2);
    page->eulaScroll->setScrollOffset(CPoint(0, 100));
    frame.click(300, 640);
    expectShown(1);
    // The offset of 200 set above is gone after the visit to the EULA, so changing views resets
    // the text, while choosing the shown view did not.
    EXPECT_EQ(0, page->releaseNotesScroll->getScrollOffset().y);

    frame.click(500, 640);
    EXPECT_EQ(0, page->eulaScroll->getScrollOffset().y) << "reset on the way to Release Notes";

    frame.click(100, 640);
    expectShown(0);
    // A number with no sub view must not leave the page blank. As About is already showing, this
    // does not tell whether the call is ignored or falls back to About.
    page->showSubPage(7);
    expectShown(0);
    // Switching tabs stays inside the page and must not be reported to its owner.
    EXPECT_TRUE(results.all().empty());
}

TEST_F(KQWIPagePreferencesTest, ReopeningAlwaysStartsOnAbout)
{
    frame.click(500, 640);
    page->setVisible(false);
    // Called while the page is hidden, in the order SetUp uses, so that the EULA is not seen for a
    // moment on reopening.
    page->showSubPage(0);
    page->setVisible(true);
    expectShown(0);
}

TEST_F(KQWIPagePreferencesTest, ReleaseNotesStartWithTheCurrentVersionInBlocks)
{
    const std::vector<std::string> lines = linesOf(releaseNotesText);
    const std::vector<std::string> firstBlock = {
        "Version 1.4.0 (Jul, 2025)",
        "- Added product update feature to filter for products that have a new version available",
        "- Added Apple Silicon native support",
        "- Fixed: No more crashes on Apple Silicon devices upon closing the application",
        "- Fixed: AAX DSP compatible products would show up as not Apple Silicon compatible in product info text",
        "- Fixed: AAX DSP compatible products would show up as AAX Native only during download",
        "- Improved and updated some UI elements like the OV logo, button sizes and lettering",
        "- Improved platform naming from M1 to Apple Silicon, and removed explicit Show filter",
        "- Updated app installation structures for macOS and Windows",
        "- Updated EULA",
    };
    // Stops the test if the text is too short, since the range built below would otherwise run
    // past the end of lines.
    ASSERT_GT(lines.size(), firstBlock.size());
    EXPECT_EQ(firstBlock, std::vector<std::string>(lines.begin(), lines.begin() + firstBlock.size()));

    std::vector<std::string> headings;
    // The format is blocks parted by a single empty line: a heading that starts with "Version ",
    // then lines that start with "- ". rfind with position 0 tests for a prefix. Two empty lines
    // in a row fail, as the second is no heading.
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        if (lines[i].empty()) {
            // An empty last line would make the next check read past the end, so the test stops
            // here instead.
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(0u, lines[i + 1].rfind("Version ", 0));
            continue;
        }
        if (i == 0 || lines[i - 1].empty())
            headings.push_back(lines[i]);
        else
            EXPECT_EQ(0u, lines[i].rfind("- ", 0));
    }
    EXPECT_EQ((std::vector<std::string>{
                  "Version 1.4.0 (Jul, 2025)", "Version 1.2.4 (Mar, 2022)", "Version 1.2.3 (Jul, 2020)",
                  "Version 1.2.2 (Jun, 2020)", "Version 1.2.1 (Sep, 2019)", "Version 1.2 (Mar, 2018)",
                  "Version 1.1 (Sep, 2017)", "Version 1.0.1 Hotfix (Feb, 2017)", "Version 1.0 (Oct, 2016)"}),
              headings);
    EXPECT_EQ("- Release version", lines.back());
    const std::string text = releaseNotesText;
    // With no line feed at the end, the number of lines is the number of line feeds plus one,
    // which the label count in the next test relies on.
    EXPECT_NE('\n', text.back());
    // The notes must hold no web address, because the text view would turn one into a link button.
    EXPECT_EQ(std::string::npos, text.find("http"));
    EXPECT_EQ(std::string::npos, text.find("www."));
}

TEST_F(KQWIPagePreferencesTest, TextViewsHoldOneLabelPerLine)
{
    const std::string text = releaseNotesText;
    const auto lineFeeds = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(CRect(50, 80, 750, 452), page->releaseNotesScroll->getViewSize());
    // The height is 17 points for each line feed plus 46, so a text with two line feeds gives 2 *
    // 17 + 46 = 80.
    EXPECT_EQ(CRect(0, 0, 740, lineFeeds * 17 + 46), page->releaseNotesScroll->getContainerSize());
    EXPECT_EQ(static_cast<uint32_t>(lineFeeds + 1), page->releaseNotesScroll->getNbContentViews());
    EXPECT_TRUE(linkButtonsOf(page->releaseNotesScroll).empty());

    auto* first = dynamic_cast<VSTGUI::CTextLabel*>(page->releaseNotesScroll->getContentView(0));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("Version 1.4.0 (Jul, 2025)", first->getText().getString());
    // The first line starts at 6, 6 and is 17 points high, so the second begins at 23.
    EXPECT_EQ(CRect(6, 6, 694, 23), first->getViewSize());
}

TEST_F(KQWIPagePreferencesTest, TextLinksCoverTheirCharactersAndOpenTheirAddress)
{
    const std::string link = "https://www.orvanta.example/terms.html";
    const std::string tail(80, 'x');
    VSTGUI::CScrollView* scroll = page->addTextView(page->eulaView, "Terms\nRead " + link + " today\n" + tail, 6.5);
    // The view that holds the new text must be showing, or the click further down would not reach
    // the link.
    page->showSubPage(2);
    // Only line feeds count towards the height: the long last line is split into two labels but
    // adds nothing.
    EXPECT_EQ(CRect(0, 0, 740, 2 * 17 + 46), scroll->getContainerSize());

    std::vector<std::string> lines;
    for (uint32_t i = 0; i < scroll->getNbContentViews(); ++i) {
        auto* label = dynamic_cast<VSTGUI::CTextLabel*>(scroll->getContentView(i));
        if (label != nullptr)
            lines.push_back(label->getText().getString());
    }
    // The link button's title label lies in the scroll view too, under the button.
    EXPECT_EQ((std::vector<std::string>{"Terms", "Read " + link + " today", link, tail.substr(0, 72), tail.substr(73)}),
              lines);

    const std::vector<CKQWILinkButton*> links = linkButtonsOf(scroll);
    ASSERT_EQ(1u, links.size());
    EXPECT_STREQ(link.c_str(), links[0]->url);
    EXPECT_EQ(8, links[0]->getTag());
    // The link follows the five characters of "Read ", each 6.5 points wide, so it starts at 6 + 5
    // * 6.5 = 38.5. With its 38 characters it ends at 6 + 43 * 6.5 = 285.5. The top of 23 is that
    // of the second line.
    EXPECT_EQ(CRect(6 + 5 * 6.5, 23, 6 + (5 + link.size()) * 6.5, 40), links[0]->getViewSize());
    EXPECT_EQ(uiColorTable[2], links[0]->titleLabel->getBackColor());
    EXPECT_EQ(uiColorTable[11], links[0]->titleLabel->getFontColor());

    // The button's rectangle is in the scroll view's coordinates, so its centre is converted to
    // the frame's before the click.
    frame.click(centreInFrame(links[0]).x, centreInFrame(links[0]).y);
    EXPECT_EQ((std::vector<std::string>{link}), opened.waitFor(1));
}

TEST_F(KQWIPagePreferencesTest, AccountButtonsOpenTheWebSitesPages)
{
    const std::string site = "https://www.orvanta.example";
    // Set after SetUp has built the page, so this works only while the address is read at the
    // click and not at construction.
    setenv("OV_WEBSITE", site.c_str(), 1);
    EXPECT_EQ("", KQWIPagePreferences::webAddressForTag(5));
    frame.click(860, 190);
    frame.click(860, 300);
    frame.click(860, 420);
    frame.click(860, 520);
    EXPECT_EQ((std::vector<std::string>{site, site + "/#subscribe-newsletter", site + "/en/myplugins.html",
                                        site + "/en/support.html"}),
              opened.waitFor(4));
    // These buttons open a web page and leave the preferences page up, so the owner hears nothing.
    EXPECT_TRUE(results.all().empty());
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("OV_WEBSITE");
}

TEST_F(KQWIPagePreferencesTest, BackReportsZeroOncePerClick)
{
    frame.click(900, 670);
    // The pair is the page number 13 given to the constructor and the result 0, and a single click
    // must yield it exactly once.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{13, 0}}), results.all());
}

TEST_F(KQWIPagePreferencesTest, SubViewsMatchTheirReferenceImages)
{
    // SetUp has already chosen About, so the first image needs no call to showSubPage.
    expectReference("page_preferences_about");
    page->showSubPage(1);
    expectReference("page_preferences_release_notes");
    page->showSubPage(2);
    expectReference("page_preferences_eula");
}

} // namespace

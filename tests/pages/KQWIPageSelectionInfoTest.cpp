#include "tests/pages/SelectionPageFixture.h"

#include "tests/support/PageTestSupport.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWIView.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <memory>

using VSTGUI::CRect;

namespace {

class KQWIPageSelectionInfoTest : public SelectionPageTest
{
protected:
    void SetUp() override
    {
        addLocations(1);
        addVendor(1, "Orvanta");
        addFormats();
        Product& reverb = addProduct(1, "Reverb", 1, 0, {formatVst3, formatAu}, {vst3Mac64u2, auMac64u2});
        reverb.text = "A lush reverb.";
        reverb.published = false;
        Product& delay = addProduct(2, "Delay", 1, 0, {formatVst3}, {vst3Mac64u2});
        delay.text = "A tape delay.";
        delay.published = true;
        show();
    }

    std::string title() const { return access.infoTitle()->getText().getString(); }

    std::vector<std::string> descriptionLines() const
    {
        std::vector<std::string> lines;
        for (const VSTGUI::CTextLabel* label : access.infoLineLabels())
            lines.push_back(label->getText().getString());
        return lines;
    }

    // An idle pass after `milliseconds` more on the page's clock.
    void idleAfter(uint32_t milliseconds)
    {
        page->now += milliseconds;
        page->doIdleThings();
    }

    void moveAway() { frame.move(5, 5); }

    VSTGUI::SharedPointer<VSTGUI::CBitmap> picture(int width, int height)
    {
        const std::string path = root.path() + "/picture.png";
        EXPECT_TRUE(writeTestPicture(path, width, height));
        return VSTGUI::SharedPointer<VSTGUI::CBitmap>(
            new VSTGUI::CBitmap(VSTGUI::IPlatformBitmap::createFromPath(path.c_str())), false);
    }
};

} // namespace

TEST_F(KQWIPageSelectionInfoTest, PanelStacksImageFormatsAndDescription)
{
    const VSTGUI::SharedPointer<VSTGUI::CBitmap> image = picture(160, 100);
    access.infoText() = "One two";
    access.infoImage()->setVisible(true);
    page->updateInfoScrollView("Title", image, "VST3", "Update available");
    EXPECT_EQ("Title", title());
    EXPECT_TRUE(access.infoSeparator()->isVisible());
    EXPECT_EQ(CRect(8, 28, 172, 132), access.infoSeparator()->getViewSize());
    EXPECT_EQ(CRect(10, 30, 170, 130), access.infoImage()->getViewSize());
    EXPECT_EQ(image.get(), access.infoImage()->getBackground());
    EXPECT_TRUE(access.infoPlatformsLabel()->isVisible());
    EXPECT_EQ(185, access.infoPlatformsLabel()->getViewSize().top);
    EXPECT_EQ(201, access.infoLine1()->getViewSize().top);
    EXPECT_EQ(215, access.infoLine2()->getViewSize().top);
    ASSERT_EQ(1u, access.infoLineLabels().size());
    EXPECT_EQ(131, access.infoLineLabels()[0]->getViewSize().top);
    EXPECT_EQ(200, access.infoScroll()->getContainerSize().getHeight());

    page->updateInfoScrollView("", nullptr, "", "");
    EXPECT_FALSE(access.infoSeparator()->isVisible());
    EXPECT_FALSE(access.infoPlatformsLabel()->isVisible());
    EXPECT_EQ(nullptr, access.infoImage()->getBackground());
}

TEST_F(KQWIPageSelectionInfoTest, DescriptionWrapsAt56AndKeepsALongWordWhole)
{
    const std::string word(130, 'x');
    access.infoImage()->setVisible(false);
    access.infoText() = word;
    page->updateInfoScrollView("", nullptr, "", "");
    EXPECT_EQ((std::vector<std::string>{word.substr(0, 56), word.substr(56, 56), word.substr(112)}),
              descriptionLines());
    for (size_t k = 0; k < access.infoLineLabels().size(); ++k)
        EXPECT_EQ(30 + 15.0 * static_cast<double>(k), access.infoLineLabels()[k]->getViewSize().top);

    access.infoText() = "first paragraph\nsecond one";
    page->updateInfoScrollView("", nullptr, "", "");
    EXPECT_EQ((std::vector<std::string>{"first paragraph", "second one"}), descriptionLines());
}

TEST_F(KQWIPageSelectionInfoTest, RowInformationStaysJustOverASecondAfterThePointerLeft)
{
    moveTo(row("Orvanta", "Reverb")->row->label);
    page->doIdleThings();
    EXPECT_EQ("Orvanta Reverb", title());
    EXPECT_EQ((std::vector<std::string>{"A lush reverb."}), descriptionLines());
    EXPECT_EQ("Win, macOS", access.infoPlatformsLabel()->getText().getString());
    EXPECT_EQ("AU, VST3", access.infoLine1()->getText().getString());
    EXPECT_FALSE(access.infoImage()->isVisible()) << "no image loaded";

    moveAway();
    idleAfter(1000);
    EXPECT_EQ("Orvanta Reverb", title());
    idleAfter(1);
    EXPECT_EQ("", title());
    EXPECT_TRUE(descriptionLines().empty());
    EXPECT_FALSE(SelectionPageTestAccess::rowInfoShown());

    moveTo(row("Orvanta", "Reverb")->row->label);
    page->doIdleThings();
    moveAway();
    idleAfter(500);
    moveTo(row("Orvanta", "Delay")->row->label);
    idleAfter(1);
    EXPECT_EQ("Orvanta Delay", title()) << "another row replaces it at once";

    moveTo(group("Orvanta")->row->label);
    idleAfter(1);
    EXPECT_EQ("Orvanta", title());
    EXPECT_EQ(WebInstallerData::wordWrap(group("Orvanta")->info, 56), access.infoText());
}

TEST_F(KQWIPageSelectionInfoTest, TheLinkButtonShowsTheHomepageHint)
{
    CKQWILinkCheckboxOnOffButton* delay = row("Orvanta", "Delay")->row;
    moveTo(delay->label);
    page->doIdleThings();
    EXPECT_FALSE(access.linkHintPanel()->isVisible());
    ASSERT_NE(nullptr, delay->linkButton);
    ASSERT_TRUE(delay->linkButton->isVisible());
    moveTo(delay->linkButton);
    EXPECT_TRUE(delay->linkHover);
    idleAfter(1);
    EXPECT_TRUE(access.linkHintPanel()->isVisible());
    moveTo(delay->label);
    idleAfter(1);
    EXPECT_FALSE(access.linkHintPanel()->isVisible());
    EXPECT_EQ("Orvanta Delay", title());
}

TEST_F(KQWIPageSelectionInfoTest, CaptionsRadiosAndBoxesExplainThemselvesUntilASecondAfterLeaving)
{
    const struct
    {
        const char* what;
        VSTGUI::CView* view;
        std::string title;
        std::string info;
    } cases[] = {
        {"caption", access.filterLabel(), "Filter by:", access.filterLabel()->info},
        {"radio", access.exportTypeRadio(), "Download/Export",
         "Click to download the selected products and export them for transfer to another system."},
        {"format box", format("aaxnative").checkbox, "AAX", format("aaxnative").text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(c.view);
        EXPECT_EQ(c.title, title());
        EXPECT_EQ(WebInstallerData::wordWrap(c.info, 56), access.infoText());
        EXPECT_FALSE(access.infoImage()->isVisible());
        moveAway();
        EXPECT_TRUE(access.infoClearPending().load());
        idleAfter(1000);
        EXPECT_EQ(c.title, title());
        idleAfter(1);
        EXPECT_EQ("", title());
        EXPECT_FALSE(access.infoClearPending().load());
    }
}

TEST_F(KQWIPageSelectionInfoTest, ARowEnteredStraightFromACaptionKeepsItsInformation)
{
    const struct
    {
        const char* what;
        VSTGUI::CView* view;
    } cases[] = {{"caption", access.filterLabel()},
                 {"radio", access.exportTypeRadio()},
                 {"format box", format("aaxnative").checkbox}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(c.view);
        moveTo(row("Orvanta", "Reverb")->row->label);
        idleAfter(300);
        EXPECT_EQ("Orvanta Reverb", title());
        // A second after leaving the caption, the row is still under the pointer.
        idleAfter(800);
        EXPECT_EQ("Orvanta Reverb", title());
        EXPECT_EQ((std::vector<std::string>{"A lush reverb."}), descriptionLines());
        idleAfter(5000);
        EXPECT_EQ("Orvanta Reverb", title());

        // Leaving the row clears it a second later, as ever.
        moveAway();
        idleAfter(1001);
        idleAfter(1);
        EXPECT_EQ("", title());
    }
}

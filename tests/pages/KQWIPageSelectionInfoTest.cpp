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

    std::string title() const { return page->infoTitle->getText().getString(); }

    std::vector<std::string> descriptionLines() const
    {
        std::vector<std::string> lines;
        for (const VSTGUI::CTextLabel* label : page->infoLineLabels)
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
    page->infoText = "One two";
    page->infoImage->setVisible(true);
    page->updateInfoScrollView("Title", image, "VST3", "Update available");
    EXPECT_EQ("Title", title());
    EXPECT_TRUE(page->infoSeparator->isVisible());
    EXPECT_EQ(CRect(8, 28, 172, 132), page->infoSeparator->getViewSize());
    EXPECT_EQ(CRect(10, 30, 170, 130), page->infoImage->getViewSize());
    EXPECT_EQ(image.get(), page->infoImage->getBackground());
    EXPECT_TRUE(page->infoPlatformsLabel->isVisible());
    EXPECT_EQ(185, page->infoPlatformsLabel->getViewSize().top);
    EXPECT_EQ(201, page->infoLine1->getViewSize().top);
    EXPECT_EQ(215, page->infoLine2->getViewSize().top);
    ASSERT_EQ(1u, page->infoLineLabels.size());
    EXPECT_EQ(131, page->infoLineLabels[0]->getViewSize().top);
    EXPECT_EQ(200, page->infoScroll->getContainerSize().getHeight());

    page->updateInfoScrollView("", nullptr, "", "");
    EXPECT_FALSE(page->infoSeparator->isVisible());
    EXPECT_FALSE(page->infoPlatformsLabel->isVisible());
    EXPECT_EQ(nullptr, page->infoImage->getBackground());
}

TEST_F(KQWIPageSelectionInfoTest, DescriptionWrapsAt56AndKeepsALongWordWhole)
{
    const std::string word(130, 'x');
    page->infoImage->setVisible(false);
    page->infoText = word;
    page->updateInfoScrollView("", nullptr, "", "");
    EXPECT_EQ((std::vector<std::string>{word.substr(0, 56), word.substr(56, 56), word.substr(112)}), descriptionLines());
    for (size_t k = 0; k < page->infoLineLabels.size(); ++k)
        EXPECT_EQ(30 + 15.0 * static_cast<double>(k), page->infoLineLabels[k]->getViewSize().top);

    page->infoText = "first paragraph\nsecond one";
    page->updateInfoScrollView("", nullptr, "", "");
    EXPECT_EQ((std::vector<std::string>{"first paragraph", "second one"}), descriptionLines());
}

TEST_F(KQWIPageSelectionInfoTest, RowInformationStaysJustOverASecondAfterThePointerLeft)
{
    moveTo(row("Orvanta", "Reverb")->row->label);
    page->doIdleThings();
    EXPECT_EQ("Orvanta Reverb", title());
    EXPECT_EQ((std::vector<std::string>{"A lush reverb."}), descriptionLines());
    EXPECT_EQ("Win, macOS", page->infoPlatformsLabel->getText().getString());
    EXPECT_EQ("AU, VST3", page->infoLine1->getText().getString());
    EXPECT_FALSE(page->infoImage->isVisible()) << "no image loaded";

    moveAway();
    idleAfter(1000);
    EXPECT_EQ("Orvanta Reverb", title());
    idleAfter(1);
    EXPECT_EQ("", title());
    EXPECT_TRUE(descriptionLines().empty());
    EXPECT_FALSE(KQWIPageSelection::rowInfoShown);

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
    EXPECT_EQ(WebInstallerData::wordWrap(group("Orvanta")->info, 56), page->infoText);
}

TEST_F(KQWIPageSelectionInfoTest, TheLinkButtonShowsTheHomepageHint)
{
    CKQWILinkCheckboxOnOffButton* delay = row("Orvanta", "Delay")->row;
    moveTo(delay->label);
    page->doIdleThings();
    EXPECT_FALSE(page->linkHintPanel->isVisible());
    ASSERT_NE(nullptr, delay->linkButton);
    ASSERT_TRUE(delay->linkButton->isVisible());
    moveTo(delay->linkButton);
    EXPECT_TRUE(delay->linkHover);
    idleAfter(1);
    EXPECT_TRUE(page->linkHintPanel->isVisible());
    moveTo(delay->label);
    idleAfter(1);
    EXPECT_FALSE(page->linkHintPanel->isVisible());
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
        {"caption", page->filterLabel, "Filter by:", page->filterLabel->info},
        {"radio", page->exportTypeRadio, "Download/Export",
         "Click to download the selected products and export them for transfer to another system."},
        {"format box", format("aaxnative").checkbox, "AAX", format("aaxnative").text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(c.view);
        EXPECT_EQ(c.title, title());
        EXPECT_EQ(WebInstallerData::wordWrap(c.info, 56), page->infoText);
        EXPECT_FALSE(page->infoImage->isVisible());
        moveAway();
        EXPECT_TRUE(page->infoClearPending.load());
        idleAfter(1000);
        EXPECT_EQ(c.title, title());
        idleAfter(1);
        EXPECT_EQ("", title());
        EXPECT_FALSE(page->infoClearPending.load());
    }
}

TEST_F(KQWIPageSelectionInfoTest, ARowEnteredStraightFromACaptionKeepsItsInformation)
{
    const struct
    {
        const char* what;
        VSTGUI::CView* view;
    } cases[] = {{"caption", page->filterLabel}, {"radio", page->exportTypeRadio},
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

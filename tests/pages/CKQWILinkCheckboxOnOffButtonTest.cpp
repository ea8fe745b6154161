#include "tests/pages/KQWITreeEntryFixture.h"

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/PageTestSupport.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/KQWIUIConstants.h"
#include "catalogue/Format.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

CRect inParent(const VSTGUI::CView* part)
{
    CRect rect = part->getViewSize();
    const CRect row = part->getParentView()->getViewSize();
    rect.offset(row.left, row.top);
    return rect;
}

} // namespace

class CKQWILinkCheckboxOnOffButtonTest : public KQWITreeEntryFixture
{};

TEST_F(CKQWILinkCheckboxOnOffButtonTest, RowPartsLieSideBySide)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    Product& linked = addProduct("Chorus", "chorus-x");
    linked.published = true;
    KQWITreeEntry* withLink = addRow(group, linked);
    KQWITreeEntry* plain = addRow(group, addProduct("Delay"));
    build();

    // 224 wide and 26 high: the checkbox centred at the left, the link button at the right
    // edge one point above centre, the text between them 13 points from each.
    CKQWILinkCheckboxOnOffButton* row = withLink->row;
    ASSERT_EQ(CRect(57, 24, 281, 50), row->getViewSize());
    EXPECT_EQ(CRect(0, 5, 16, 21), row->checkbox->getViewSize());
    EXPECT_EQ(CRect(208, 4, 224, 20), row->linkButton->getViewSize());
    EXPECT_EQ(CRect(29, 2, 195, 22), row->label->getViewSize());
    EXPECT_EQ(CRect(29, 2, 195, 22), row->clickArea->getViewSize());
    EXPECT_EQ(row->clickArea->getViewSize(), row->clickArea->getMouseableArea());
    EXPECT_FALSE(row->linkButton->isVisible()) << "shown only under the pointer";
    EXPECT_EQ(nullptr, row->badge);
    EXPECT_EQ(nullptr, plain->row->linkButton) << "only published products link to their page";
    EXPECT_EQ(CRect(29, 2, 224, 22), plain->row->label->getViewSize());
    EXPECT_EQ(VSTGUI::CTextLabel::kTruncateTail, row->label->getTextTruncateMode());
    EXPECT_EQ(VSTGUI::kLeftText, row->label->getHoriAlign());
    EXPECT_EQ(0, row->label->getFrameWidth());
    EXPECT_EQ(uiColorTable[6], row->label->getFontColor());
    EXPECT_EQ(resources.fonts[17], row->label->getFont());
    EXPECT_EQ(resources.fonts[16], group->row->label->getFont());
    EXPECT_EQ(resources.fonts[17], tree.row->label->getFont());

    // A row built alone, without any bitmap, is all text.
    VSTGUI::CViewContainer container(CRect(0, 0, 300, 100));
    container.remember();
    auto* bare = new CKQWILinkCheckboxOnOffButton(CRect(10, 20, 110, 46), &container, nullptr, "Bare", nullptr, nullptr,
                                                  nullptr, nullptr);
    EXPECT_TRUE(container.isChild(bare));
    EXPECT_EQ(nullptr, bare->checkbox);
    EXPECT_EQ(CRect(0, 2, 100, 22), bare->label->getViewSize());
    bare->setRowTicked(true);
    EXPECT_TRUE(bare->shownTicked);
    EXPECT_EQ(1.0f, bare->clickArea->getValue());
    EXPECT_EQ(uiColorTable[13], bare->label->getFontColor());
    container.removeAll();
}

TEST_F(CKQWILinkCheckboxOnOffButtonTest, UpdateBadgeForATickedFormatSitsInTheLeftMargin)
{
    const NoSystemBus bus;
    auto data = std::make_unique<WebInstallerData>(nullptr, nullptr);
    data->formats.emplace_back(1, "AAX Native", "aaxnative").selected = true;
    data->formats.emplace_back(2, "VST3", "vst3").selected = false;
    data->formats.emplace_back(3, "AU", "au").selected = true;
    struct Case
    {
        const char* what;
        const char* package;
        bool update;
        bool withData;
        bool badge;
    };
    const Case cases[] = {
        {"AAX DSP update, AAX Native ticked", "Chorus.aaxdsp.mac64.ovpackage", true, true, true},
        {"update of an unticked format", "Chorus.vst3.mac64.ovpackage", true, true, false},
        {"no update", "Chorus.au.mac64.ovpackage", false, true, false},
        {"AU update", "Chorus.au.mac64.ovpackage", true, true, true},
        {"one dot only", "Chorus.au", true, true, false},
        {"row without data", "Chorus.au.mac64.ovpackage", true, false, false},
    };
    KQWITreeEntry* group = addGroup("Nordvolk");
    KQWITreeEntry* plain = addRow(group, addProduct("Plain"));
    std::vector<KQWITreeEntry*> rows;
    for (const Case& c : cases) {
        Product& product = addProduct(c.what);
        product.installed[3] = InstalledInfo{c.update, "1.0.0", "/Library/Audio/Plug-Ins", c.package};
        KQWITreeEntry* row = addRow(group, product);
        if (c.withData)
            row->data = data.get();
        rows.push_back(row);
    }
    build();

    const CRect plainCheckbox = inParent(plain->row->checkbox);
    const CRect plainLabel = inParent(plain->row->label);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        CKQWILinkCheckboxOnOffButton* row = rows[i]->row;
        ASSERT_EQ(c.badge, row->badge != nullptr);
        if (!c.badge) {
            EXPECT_EQ(57, row->getViewSize().left);
            continue;
        }
        EXPECT_EQ(layout.updateBadgeBitmap, row->badge->getBackground());
        EXPECT_EQ(0, row->getViewSize().left) << "the row reaches into the margin";
        EXPECT_EQ(281, row->getViewSize().right);
        EXPECT_EQ(CRect(9, 5, 25, 21), row->badge->getViewSize());
        EXPECT_EQ(plainCheckbox.left, inParent(row->checkbox).left) << "the rest keeps its place";
        EXPECT_EQ(plainLabel.left, inParent(row->label).left);
        EXPECT_EQ(plainLabel.right, inParent(row->label).right);
    }
}

TEST_F(CKQWILinkCheckboxOnOffButtonTest, HoveredRowShowsItsLinkWhichOpensTheProductPage)
{
    OpenedLinks& opened = OpenedLinks::instance();
    opened.clear();
    setenv("OV_WEBSITE", "https://www.example.test", 1);
    KQWITreeEntry* group = addGroup("Nordvolk");
    Product& linked = addProduct("Chorus", "chorus-x");
    linked.published = true;
    KQWITreeEntry* chorus = addRow(group, linked);
    KQWITreeEntry* delay = addRow(group, addProduct("Delay"));
    build();
    CKQWILinkCheckboxOnOffButton* row = chorus->row;

    moveTo(row->label);
    EXPECT_EQ(chorus, selection.hovered);
    EXPECT_TRUE(row->linkButton->isVisible());
    EXPECT_FALSE(row->linkHover);
    EXPECT_EQ(uiColorTable[13], row->label->getFontColor());
    moveTo(row->linkButton);
    EXPECT_TRUE(row->linkHover);
    EXPECT_EQ(chorus, selection.hovered);

    // Pressed, the button follows the pointer in its own coordinates while it stays inside.
    const CPoint centre = centreInFrame(row->linkButton);
    frame.press(centre.x, centre.y);
    CPoint nudged(centre.x + 2, centre.y + 2);
    frame->onMouseMoved(nudged, VSTGUI::CButtonState(VSTGUI::kLButton));
    EXPECT_EQ(1.0f, row->linkButton->getValue());
    frame.release(nudged.x, nudged.y);
    EXPECT_EQ(0.0f, row->linkButton->getValue());
    EXPECT_EQ(std::vector<std::string>{"https://www.example.test/en/products/chorus-x.html"}, opened.waitFor(1));
    EXPECT_EQ(0, chorus->selected);

    moveTo(delay->row->label);
    EXPECT_EQ(delay, selection.hovered);
    EXPECT_FALSE(row->linkButton->isVisible());
    EXPECT_FALSE(row->linkHover);
    EXPECT_EQ(uiColorTable[6], row->label->getFontColor());
    frame.move(5, 5);
    EXPECT_EQ(nullptr, selection.hovered);
    EXPECT_EQ(uiColorTable[6], delay->row->label->getFontColor());

    // A row still marked hovered (its leave never came) is put back when another is entered.
    selection.hovered = chorus;
    row->linkHover = true;
    row->linkButton->setVisible(true);
    row->label->setFontColor(row->tickedFontColor);
    moveTo(delay->row->label);
    EXPECT_EQ(delay, selection.hovered);
    EXPECT_FALSE(row->linkHover);
    EXPECT_FALSE(row->linkButton->isVisible());
    EXPECT_EQ(uiColorTable[6], row->label->getFontColor());
    unsetenv("OV_WEBSITE");
}

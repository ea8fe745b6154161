#include "tests/pages/KQWITreeEntryFixture.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/KQWIUIConstants.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using VSTGUI::CRect;

namespace {

std::string rowText(const KQWITreeEntry* entry)
{
    return entry->row->label->getText().getString();
}

std::vector<int> lastCommands(const std::vector<int>& commands, size_t count)
{
    if (commands.size() < count)
        return commands;
    return std::vector<int>(commands.end() - static_cast<std::ptrdiff_t>(count), commands.end());
}

} // namespace

class KQWITreeEntryTest : public KQWITreeEntryFixture
{};

TEST(KQWITreeEntryTextTest, SecondDotField)
{
    struct Case
    {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"Chorus.vst3.mac64.ovpackage", "vst3"},
        {"Chorus.au", ""},
        {"Chorus", ""},
        {"Chorus.", ""},
        {"Chorus..mac", ""},
        {".aaxdsp.win", "aaxdsp"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.field, extractSecondDotField(c.text));
    }
    EXPECT_EQ("mixed case 1-2 \xc3\x84", toLowerAscii("MiXed CASE 1-2 \xc3\x84")) << "bytes beyond ASCII stay";
}

TEST(KQWITreeEntryTextTest, RowTextCarriesPrefixMarkerAndLocation)
{
    DownloadLocation release;
    release.id = 0;
    DownloadLocation beta;
    beta.id = 1;
    std::strcpy(beta.name, "Beta");
    struct Case
    {
        const char* prefix;
        bool countAaxDsp;
        bool hasAaxDsp;
        const DownloadLocation* location;
        const char* text;
    };
    const Case cases[] = {
        {"", false, false, &release, "Chorus X"},
        {"", true, true, &release, "Chorus X*"},
        {"", false, true, &release, "Chorus X"},
        {"", true, false, &release, "Chorus X"},
        {"Nordvolk", true, true, &beta, "Nordvolk Chorus X* (Beta)"},
        {"", false, false, nullptr, "Chorus X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Product product(7, "Chorus X", "chorus-x", false, false, 1);
        product.hasAaxDsp = c.hasAaxDsp;
        product.downloadLocation = const_cast<DownloadLocation*>(c.location);
        KQWITreeEntry entry;
        entry.setProduct(&product, c.countAaxDsp, c.prefix, false);
        EXPECT_EQ(c.text, entry.name);
        EXPECT_EQ(toLowerAscii(c.text), entry.searchName);
        EXPECT_EQ(1, entry.kind);
        EXPECT_FALSE(entry.formatMatch);
    }
}

TEST(KQWITreeEntryTextTest, CommandsNeedARootWithItsFunction)
{
    KQWITreeEntry group;
    KQWITreeEntry row;
    group.pushback(&row);
    row.NotifyTreeViewCommand(3);
    group.isRoot = true;
    row.NotifyTreeViewCommand(3);
    std::vector<int> seen;
    group.notify = [](void* context, const int& command) {
        static_cast<std::vector<int>*>(context)->push_back(command);
    };
    row.NotifyTreeViewCommand(3);
    EXPECT_TRUE(seen.empty()) << "no context set";
    group.notifyContext = &seen;
    row.NotifyTreeViewCommand(6);
    EXPECT_EQ(std::vector<int>{6}, seen);
    EXPECT_EQ(1u, group.getSize());
    EXPECT_EQ(&group, row.parent);
}

TEST_F(KQWITreeEntryTest, RowsStackByRowStepsAndIndentLevels)
{
    KQWITreeEntry* first = addGroup("Nordvolk");
    KQWITreeEntry* one = addRow(first, addProduct("Chorus"));
    KQWITreeEntry* two = addRow(first, addProduct("Delay"));
    KQWITreeEntry* second = addGroup("Sundial");
    KQWITreeEntry* three = addRow(second, addProduct("Reverb"));
    build();
    EXPECT_EQ(std::vector<int>{treeCommandLaidOut}, commands);

    // The root row in the panel, 213 wide, with its expander 22 to the left and 6 down.
    EXPECT_EQ(panel, tree.row->getParentView());
    EXPECT_EQ(CRect(33, 88, 246, 114), tree.row->getViewSize());
    EXPECT_EQ(11, tree.expander->getViewSize().left);
    EXPECT_EQ(94, tree.expander->getViewSize().top);
    // Groups one level in, product rows two, all reaching to 20 short of the list's width.
    struct Case
    {
        const KQWITreeEntry* entry;
        CRect rect;
    };
    const Case cases[] = {
        {first, CRect(31, 4, 281, 30)},                                      // after the root's 0.2 steps
        {one, CRect(57, 24, 281, 50)},                                       // the group heading takes 1 step
        {two, CRect(57, 44, 281, 70)},    {second, CRect(31, 77, 281, 103)}, // 0.66 steps after the last row
        {three, CRect(57, 97, 281, 123)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry->name);
        EXPECT_EQ(c.rect, c.entry->row->getViewSize());
        EXPECT_TRUE(c.entry->row->isVisible());
    }
    EXPECT_EQ(CRect(9, 10, 9 + layout.expanderBitmap->getWidth(), 10 + layout.expanderBitmap->getHeight() / 2),
              first->expander->getViewSize());
    EXPECT_NEAR(0.2 + 1 + 2 + 0.66 + 1 + 1 + 0.66 + 0.66, layout.rowIndex, 1e-4);
    EXPECT_EQ("Nordvolk (0/2)", rowText(first));
    EXPECT_EQ("Select All", rowText(&tree));
    EXPECT_EQ(3, selection.selectable);

    commands.clear();
    tree.forceRootnodeRepaint();
    EXPECT_EQ((std::vector<int>{treeCommandWillRepaint, treeCommandLaidOut, treeCommandLaidOut}), commands);
    EXPECT_EQ(CRect(57, 97, 281, 123), three->row->getViewSize()) << "the same place again";
}

TEST_F(KQWITreeEntryTest, TickingAGroupSkipsDimAndSearchHiddenRows)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    KQWITreeEntry* chorus = addRow(group, addProduct("Chorus"));
    KQWITreeEntry* delay = addRow(group, addProduct("Delay"));
    KQWITreeEntry* dim = addRow(group, addProduct("Flanger"), false);
    KQWITreeEntry* other = addGroup("Sundial");
    KQWITreeEntry* reverb = addRow(other, addProduct("Reverb"));
    build();
    EXPECT_EQ(3, selection.selectable) << "the dim row cannot be ticked";
    EXPECT_EQ("Nordvolk (0/2)", rowText(group));

    click(group->row->checkbox);
    EXPECT_EQ(2, chorus->selected);
    EXPECT_EQ(2, delay->selected);
    EXPECT_EQ(0, dim->selected);
    EXPECT_EQ(0.0f, dim->row->checkbox->getValue());
    EXPECT_EQ(1, group->selected) << "the dim row keeps the group partly ticked";
    EXPECT_EQ(layout.partialBitmap, group->row->checkbox->getBackground());
    EXPECT_EQ(1.0f, group->row->checkbox->getValue());
    EXPECT_EQ("Nordvolk (2/2)", rowText(group));
    EXPECT_EQ(1, tree.selected);
    EXPECT_EQ(0, reverb->selected);
    EXPECT_EQ(2, selection.ticked);
    EXPECT_EQ((std::vector<KQWITreeEntry*>{chorus, delay}), selection.tickedRows);
    EXPECT_EQ((std::vector<int>{treeCommandSelectionChanged, treeCommandSaveSelection}), lastCommands(commands, 2));

    // The click that ticked it was the last: the next one unticks the whole group.
    click(group->row->checkbox);
    EXPECT_EQ(0, chorus->selected);
    EXPECT_EQ(0, delay->selected);
    EXPECT_EQ(0, group->selected);
    EXPECT_EQ(layout.checkboxBitmap, group->row->checkbox->getBackground());
    EXPECT_EQ(0, selection.ticked);
    EXPECT_TRUE(selection.tickedRows.empty());

    // A search for "delay" hides Chorus: ticking the group ticks only Delay, and Chorus stays
    // unticked when the search ends.
    search("DELAY");
    EXPECT_FALSE(chorus->row->isVisible());
    EXPECT_TRUE(delay->row->isVisible());
    click(group->row->checkbox);
    EXPECT_EQ(0, chorus->selected);
    EXPECT_EQ(2, delay->selected);
    EXPECT_EQ(1, group->selected);
    EXPECT_EQ(1, selection.ticked);
    search("");
    EXPECT_TRUE(chorus->row->isVisible());
    EXPECT_EQ(0, chorus->selected);
    EXPECT_EQ("Nordvolk (1/2)", rowText(group));
}

TEST_F(KQWITreeEntryTest, SelectAllWithASearchLeavesNoHiddenGroupShownTicked)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    KQWITreeEntry* chorus = addRow(group, addProduct("Chorus"));
    KQWITreeEntry* other = addGroup("Sundial");
    KQWITreeEntry* reverb = addRow(other, addProduct("Reverb"));
    build();
    search("chorus");
    ASSERT_FALSE(other->row->isVisible());
    click(tree.row->checkbox);
    EXPECT_EQ(2, chorus->selected);
    EXPECT_EQ(0, reverb->selected);
    EXPECT_EQ(0, other->selected) << "none of its rows could be ticked";
    EXPECT_EQ(0.0f, other->row->checkbox->getValue());
    EXPECT_EQ(1, tree.selected);
    EXPECT_EQ(1, selection.ticked);
}

TEST_F(KQWITreeEntryTest, PartlyTickedGroupIsTickedWholeByTheFirstClick)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    KQWITreeEntry* chorus = addRow(group, addProduct("Chorus"));
    KQWITreeEntry* delay = addRow(group, addProduct("Delay"));
    build();

    click(chorus->row->clickArea);
    EXPECT_EQ(2, chorus->selected) << "a click on the text ticks like the checkbox";
    EXPECT_EQ(1.0f, chorus->row->checkbox->getValue());
    EXPECT_EQ(1, group->selected);
    EXPECT_EQ("Nordvolk (1/2)", rowText(group));

    click(group->row->clickArea);
    EXPECT_EQ(2, group->selected);
    EXPECT_EQ(2, delay->selected);
    EXPECT_EQ(layout.checkboxBitmap, group->row->checkbox->getBackground());
    EXPECT_EQ(2, tree.selected);
    EXPECT_EQ((std::vector<KQWITreeEntry*>{chorus, delay}), selection.tickedRows);

    click(group->row->checkbox);
    EXPECT_EQ(0, group->selected);
    EXPECT_EQ(0, chorus->selected);
    EXPECT_EQ(0, delay->selected);
    EXPECT_EQ(0, tree.selected);
}

TEST_F(KQWITreeEntryTest, DimRowFallsBackToUntickedYetReports)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    addRow(group, addProduct("Chorus"));
    KQWITreeEntry* dim = addRow(group, addProduct("Flanger"), false);
    build();
    EXPECT_EQ(layout.inactiveBitmap, dim->row->checkbox->getBackground());
    EXPECT_EQ(uiColorTable[3], dim->row->label->getFontColor());
    EXPECT_EQ(uiColorTable[3], dim->row->tickedFontColor) << "hovering keeps it dim";

    for (const VSTGUI::CView* part :
         {static_cast<VSTGUI::CView*>(dim->row->checkbox), static_cast<VSTGUI::CView*>(dim->row->clickArea)}) {
        commands.clear();
        click(part);
        EXPECT_EQ(0.0f, dim->row->checkbox->getValue());
        EXPECT_EQ(0.0f, dim->row->clickArea->getValue());
        EXPECT_EQ(0, dim->selected);
        EXPECT_EQ(0, group->selected);
        EXPECT_EQ(0, selection.ticked);
        EXPECT_EQ((std::vector<int>{treeCommandSelectionChanged, treeCommandSaveSelection}), commands);
    }
}

TEST_F(KQWITreeEntryTest, CollapsingTheRootClosesEveryGroupAndOpeningOneReopensIt)
{
    KQWITreeEntry* first = addGroup("Nordvolk");
    KQWITreeEntry* chorus = addRow(first, addProduct("Chorus"));
    addRow(first, addProduct("Delay"));
    KQWITreeEntry* second = addGroup("Sundial");
    KQWITreeEntry* reverb = addRow(second, addProduct("Reverb"));
    build();
    ASSERT_EQ(1.0f, tree.expander->getValue());

    commands.clear();
    click(tree.expander);
    EXPECT_FALSE(tree.open);
    EXPECT_FALSE(first->open);
    EXPECT_FALSE(second->open);
    EXPECT_EQ(0.0f, tree.expander->getValue());
    EXPECT_EQ(0.0f, first->expander->getValue());
    EXPECT_FALSE(chorus->row->isVisible());
    EXPECT_FALSE(reverb->row->isVisible());
    EXPECT_TRUE(second->row->isVisible());
    EXPECT_EQ(4 + int(20 * 1.66f), second->row->getViewSize().top) << "closed groups lie one under another";
    EXPECT_EQ(treeCommandWillRepaint, commands.front());
    EXPECT_EQ(treeCommandLaidOut, commands.back());

    click(second->expander);
    EXPECT_TRUE(second->open);
    EXPECT_TRUE(reverb->row->isVisible());
    EXPECT_FALSE(chorus->row->isVisible());
    EXPECT_TRUE(tree.open);
    EXPECT_EQ(1.0f, tree.expander->getValue()) << "an open group opens the root again";
}

TEST_F(KQWITreeEntryTest, GroupsWithoutMatchingRowsTakeNoSpace)
{
    KQWITreeEntry* eqTools = addGroup("EQ Tools");
    KQWITreeEntry* compressor = addRow(eqTools, addProduct("Compressor"));
    KQWITreeEntry* sundial = addGroup("Sundial");
    KQWITreeEntry* reverb = addRow(sundial, addProduct("Reverb"));
    KQWITreeEntry* nordvolk = addGroup("Nordvolk");
    KQWITreeEntry* channelEq = addRow(nordvolk, addProduct("Channel EQ"));
    addRow(nordvolk, addProduct("Delay"));
    build();
    const CRect firstGroupRect = eqTools->row->getViewSize();

    search("eq");
    EXPECT_TRUE(compressor->row->isVisible()) << "its group's name matches";
    EXPECT_FALSE(sundial->row->isVisible());
    EXPECT_FALSE(sundial->expander->isVisible());
    EXPECT_FALSE(reverb->row->isVisible());
    EXPECT_EQ(firstGroupRect.top + int(20 * 2.66f), nordvolk->row->getViewSize().top)
        << "Nordvolk follows EQ Tools directly";
    EXPECT_EQ(nordvolk->row->getViewSize().top + 20, channelEq->row->getViewSize().top);
    EXPECT_NEAR(0.2 + (1 + 1 + 0.66) * 2 + 0.66, layout.rowIndex, 1e-4) << "the height the list needs";

    search("no such product");
    EXPECT_TRUE(tree.row->isVisible()) << "the root row is always shown";
    EXPECT_FALSE(eqTools->row->isVisible());
    EXPECT_FALSE(nordvolk->row->isVisible());
    EXPECT_NEAR(0.2 + 0.66, layout.rowIndex, 1e-4);
}

TEST_F(KQWITreeEntryTest, ProductFromTwoLocationsIsListedTwice)
{
    Product& releaseCopy = addProduct("Chorus");
    Product& betaCopy = addProduct("Chorus", "", &beta);
    betaCopy.id = releaseCopy.id;
    KQWITreeEntry* group = addGroup("Nordvolk");
    KQWITreeEntry* first = addRow(group, releaseCopy);
    KQWITreeEntry* second = addRow(group, betaCopy);
    build();
    EXPECT_EQ("Chorus", rowText(first));
    EXPECT_EQ("Chorus (Beta)", rowText(second));
    click(second->row->checkbox);
    EXPECT_EQ(0, first->selected);
    EXPECT_EQ(std::vector<KQWITreeEntry*>{second}, selection.tickedRows);
}

TEST_F(KQWITreeEntryTest, TickedRowsShowTheTickAndTheTickedColour)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    KQWITreeEntry* chorus = addRow(group, addProduct("Chorus"));
    KQWITreeEntry* delay = addRow(group, addProduct("Delay"));
    build();
    click(chorus->row->checkbox);
    frame.move(5, 5);
    EXPECT_EQ(uiColorTable[13], chorus->row->label->getFontColor());
    EXPECT_EQ(uiColorTable[6], delay->row->label->getFontColor());

    VSTGUI::COffscreenContext image(VSTGUI::CPoint(1100, 700));
    frame->drawRect(&image, frame->getViewSize());
    // The tick is drawn in the light blue of the checkbox's lower frame.
    auto tickPixels = [&](const KQWITreeEntry* entry) {
        VSTGUI::CPoint topLeft = entry->row->checkbox->getViewSize().getTopLeft();
        entry->row->checkbox->localToFrame(topLeft);
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const VSTGUI::CColor pixel = image.getPixel(int(topLeft.x) + x, int(topLeft.y) + y);
                if (pixel.blue > 200 && pixel.green > 150 && pixel.red < 150)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(tickPixels(chorus), 5);
    EXPECT_EQ(0, tickPixels(delay));
}

TEST_F(KQWITreeEntryTest, ClearReportsFirstAndRemovesEveryRow)
{
    KQWITreeEntry* group = addGroup("Nordvolk");
    addRow(group, addProduct("Chorus"));
    addRow(addGroup("Sundial"), addProduct("Reverb"));
    build();
    ASSERT_GT(scroll->getNbContentViews(), 0u);
    commands.clear();
    tree.clear(&layout);
    EXPECT_EQ(std::vector<int>{treeCommandClearing}, commands);
    EXPECT_EQ(0u, scroll->getNbContentViews());
    EXPECT_EQ(1u, panel->getNbViews()) << "only the scroll view is left";
    EXPECT_EQ(nullptr, tree.row);
    EXPECT_EQ(nullptr, tree.expander);
    EXPECT_EQ(0u, tree.getSize());
}

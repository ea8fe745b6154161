/*
 * Builds, lays out and ticks a tree whose root, groups and product rows are one class, told apart
 * by kind and isRoot. A checkbox click arrives at valueChanged, spreads down through setSelected
 * and back up through childSelected, and updates the shared KQWISelection record. An expander
 * click leads to forceRootnodeRepaint, where paint walks the tree and uses the shared layout's
 * level and rowIndex as its cursor. createSelection has to run before rows are ticked, since ticks
 * without a record are not counted. Messages for the page go up to the root's notify function.
 */
#include "pages/KQWITreeEntry.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "pages/KQWISelection.h"
#include "pages/KQWITreeLayout.h"
#include "ui/KQUtilsDesktop.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "catalogue/DownloadLocation.h"
#include "catalogue/Product.h"
#include "catalogue/WebInstallerData.h"
#include "platform/foundation/Settings.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cstring>

using VSTGUI::CCoord;
using VSTGUI::CRect;

std::string extractSecondDotField(const std::string& text)
{
    const size_t first = text.find('.');
    if (first == std::string::npos)
        return "";
    const size_t second = text.find('.', first + 1);
    if (second == std::string::npos)
        return "";
    // For "a.b.c" first is 1 and second is 3, so one character from index 2 is taken: "b". Two
    // dots in a row give an empty string.
    return text.substr(first + 1, second - first - 1);
}

std::string toLowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Null when no entry on the way up is marked as root, so callers have to check.
static KQWITreeEntry* rootOf(KQWITreeEntry* entry)
{
    while (entry != nullptr && !entry->isRoot)
        entry = entry->parent;
    return entry;
}

// n: the children that offer a ticked format; t: those of them ticked.
static std::string countedName(const KQWITreeEntry& group)
{
    int ticked = 0;
    int tickable = 0;
    for (const KQWITreeEntry* child : group.children) {
        // Dim rows count on neither side: three children, one dim and one ticked, give "(1/2)".
        if (!child->formatMatch)
            continue;
        ++tickable;
        if (child->selected == 2)
            ++ticked;
    }
    return group.name + " (" + std::to_string(ticked) + "/" + std::to_string(tickable) + ")";
}

// AAX DSP packages are updated with AAX Native ones, so the two keys count as one.
static bool sameFormat(const std::string& packageKey, const char* formatKey)
{
    if (packageKey == formatKey)
        return true;
    const bool packageAax = packageKey == "aaxdsp" || packageKey == "aaxnative";
    const bool formatAax = std::strcmp(formatKey, "aaxdsp") == 0 || std::strcmp(formatKey, "aaxnative") == 0;
    return packageAax && formatAax;
}

static bool hasUpdateForTickedFormat(const Product& product, const WebInstallerData& data)
{
    for (const auto& [id, info] : product.installed) {
        if (!info.updateAvailable)
            continue;
        // A package name with fewer than two dots yields an empty key, which matches no format
        // whose key has text.
        const std::string packageKey = extractSecondDotField(info.packageName);
        for (const Format& format : data.formats)
            if (format.selected && sameFormat(packageKey, format.key))
                return true;
    }
    return false;
}

static VSTGUI::CFontDesc* sharedFont(const KQWITreeLayout& layout, int index)
{
    return layout.resources != nullptr ? layout.resources->fonts[index] : nullptr;
}

void KQWITreeEntry::pushback(KQWITreeEntry* child)
{
    if (child == nullptr)
        return;
    // clear deletes whatever is in children, so an entry may be pushed into one group only, and
    // only once.
    child->parent = this;
    children.push_back(child);
}

uint64_t KQWITreeEntry::getSize() const
{
    return children.size();
}

void KQWITreeEntry::setProduct(Product* rowProduct, bool countAaxDsp, const std::string& prefix, bool match)
{
    product = rowProduct;
    kind = 1;
    formatMatch = match;
    std::string text = prefix.empty() ? "" : prefix + " ";
    if (rowProduct != nullptr) {
        text += rowProduct->name;
        if (countAaxDsp && rowProduct->hasAaxDsp)
            text += "*";
        const DownloadLocation* location = rowProduct->downloadLocation;
        if (location != nullptr && location->id != 0)
            text += std::string(" (") + location->name + ")";
    }
    name = text;
    // The search runs over the whole row text, prefix and location included.
    searchName = toLowerAscii(text);
}

bool KQWITreeEntry::searchMatches() const
{
    if (searchText.empty() || searchName.find(searchText) != std::string::npos)
        return true;
    // A row also matches through its group, so searching for a group's name shows all its rows.
    return parent != nullptr && parent->searchName.find(searchText) != std::string::npos;
}

void KQWITreeEntry::setSelected(int state, bool recurse)
{
    // Leaving early on an unchanged state also ends the mutual calls between setSelected and
    // childSelected, and keeps the counts below from stepping twice for one row.
    if (!formatMatch || selected == state)
        return;
    // Groups are not tested, as their state has to follow their children even while a search hides
    // some of them.
    if (kind == 1 && !searchMatches())
        return;
    selected = state;
    if (kind == 1 && product != nullptr && selection != nullptr) {
        std::vector<KQWITreeEntry*>& rows = selection->tickedRows;
        auto found = std::find(rows.begin(), rows.end(), this);
        if (state == 0 && found != rows.end())
            rows.erase(found);
        else if (state != 0 && found == rows.end())
            rows.push_back(this);
        // Product rows take only 0 or 2; a 1 would be counted here as a lost tick.
        const int step = state == 2 ? 1 : -1;
        selection->ticked += step;
        if (product->hasAaxDsp)
            selection->tickedDsp += step;
    }
    if (row != nullptr) {
        row->setRowTicked(state != 0);
        if (row->checkbox != nullptr && layout != nullptr)
            row->checkbox->setBackground(state == 1 ? layout->partialBitmap : layout->checkboxBitmap);
    }
    // The parent recomputes its state from all its children and passes its own change on in the
    // same way, up to the root.
    if (parent != nullptr)
        parent->childSelected();
    if (kind != 0 || !recurse)
        return;
    for (KQWITreeEntry* child : children)
        child->setSelected(state, true);
    // When no child could follow (all dim or hidden by the search), the group must not stay
    // shown ticked over unticked rows.
    if (!children.empty())
        childSelected();
}

void KQWITreeEntry::childSelected()
{
    if (kind == 1)
        return;
    bool allTicked = true;
    bool anyTicked = false;
    for (const KQWITreeEntry* child : children) {
        allTicked = allTicked && child->selected == 2;
        anyTicked = anyTicked || child->selected != 0;
    }
    // A dim child stays at 0, so children at 2, 2 and 0 leave the group at 1 although every row
    // that can be ticked is. Passing false keeps the result from spreading back down.
    setSelected(allTicked ? 2 : (anyTicked ? 1 : 0), false);
    // The count can change while the state stays 1, so the text is refreshed whether or not
    // setSelected changed anything.
    if (!isRoot && row != nullptr)
        row->setRowText(countedName(*this));
}

// Only adds to the selectable counts and ignores rows already ticked, so the record has to arrive
// zeroed and before the first tick.
void KQWITreeEntry::createSelection(KQWISelection* record)
{
    selection = record;
    if (kind == 0) {
        for (KQWITreeEntry* child : children)
            child->createSelection(record);
        return;
    }
    if (!formatMatch || record == nullptr)
        return;
    ++record->selectable;
    if (product != nullptr && product->hasAaxDsp)
        ++record->selectableDsp;
}

void KQWITreeEntry::NotifyTreeViewCommand(int command)
{
    const KQWITreeEntry* root = rootOf(this);
    if (root == nullptr || root->notify == nullptr || root->notifyContext == nullptr)
        return;
    root->notify(root->notifyContext, command);
}

void KQWITreeEntry::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr)
        return;
    switch (control->getTag()) {
    case CKQWILinkCheckboxOnOffButton::tagTick: {
        // Takes back the toggle the control has already made, since setSelected refuses dim rows.
        if (!formatMatch)
            control->setValue(0.0f);
        int newState = 0;
        // Take a group with two unticked rows and a dim one. The first click ticks both rows and
        // leaves the group at 1 with lastClickState 2, so the second click gives 0. Without that
        // memory the group could not be unticked from its own checkbox.
        if (selected == 1) {
            // A partly ticked row is ticked whole, unless the user's last click ticked it.
            newState = lastClickState == 2 ? 0 : 2;
        } else {
            newState = control->getValue() > 0.5f ? 2 : 0;
            lastClickState = 0;
        }
        setSelected(newState, true);
        lastClickState = newState;
        NotifyTreeViewCommand(treeCommandSelectionChanged);
        NotifyTreeViewCommand(treeCommandSaveSelection);
        return;
    }
    case tagExpander:
        open = control->getValue() > 0.5f;
        // The root's expander opens or closes all groups at once; forceRootnodeRepaint then reads
        // their flags.
        if (isRoot)
            for (KQWITreeEntry* child : children)
                child->open = open;
        forceRootnodeRepaint();
        return;
    case CKQWILinkCheckboxOnOffButton::tagLink:
        // Acts on the pressed value only, so a change back to 0 does not open the page again.
        if (control->getValue() > 0.5f && kind == 1 && product != nullptr)
            kq_openurl((applicationSetting("OV_WEBSITE") + "/en/products/" + product->key + ".html").c_str());
        return;
    default: return;
    }
}

void KQWITreeEntry::rowHoverEnter(void* context)
{
    auto* entry = static_cast<KQWITreeEntry*>(context);
    if (entry == nullptr || entry->selection == nullptr)
        return;
    KQWITreeEntry* previous = entry->selection->hovered;
    // An entry still recorded here has not had its leave handled, so its colours and link button
    // are reset now.
    if (previous != nullptr && previous != entry && previous->row != nullptr) {
        CKQWILinkCheckboxOnOffButton* previousRow = previous->row;
        previousRow->label->setFontColor(previousRow->plainFontColor);
        previousRow->label->setBackColor(previousRow->plainBackColor);
        if (previousRow->linkButton != nullptr)
            previousRow->linkButton->setVisible(false);
        previousRow->linkHover = false;
    }
    entry->selection->hovered = entry;
}

void KQWITreeEntry::rowHoverLeave(void* context)
{
    auto* entry = static_cast<KQWITreeEntry*>(context);
    // If the pointer enters row B before the leave of row A arrives, hovered is already B and must
    // survive A's late leave.
    if (entry != nullptr && entry->selection != nullptr && entry->selection->hovered == entry)
        entry->selection->hovered = nullptr;
}

// The expander lies left of its row, as wide as its bitmap and half as high.
static CRect expanderRect(const CRect& rowRect, const KQWITreeLayout& layout)
{
    const VSTGUI::CBitmap* bitmap = layout.expanderBitmap;
    const CCoord width = bitmap != nullptr ? bitmap->getWidth() : 0;
    const CCoord height = bitmap != nullptr ? bitmap->getHeight() / 2 : 0;
    // A group row at x 31 gets its expander at x 9. Without a bitmap the rectangle is empty.
    const CCoord left = rowRect.left - 22;
    const CCoord top = rowRect.top + 6;
    return CRect(left, top, left + width, top + height);
}

// level and rowIndex do not advance here, so rows are built at the layout's current position and
// get their real places from paint. The layout pointer is kept for later state changes and
// repaints, so the layout has to outlive that use.
void KQWITreeEntry::create(KQWITreeLayout* treeLayout)
{
    layout = treeLayout;
    if (treeLayout == nullptr)
        return;
    const KQWITreeLayout& l = *treeLayout;
    const CCoord x = static_cast<int>(l.indent * l.level + l.originX);
    const CCoord y = static_cast<int>(l.rowHeight * l.rowIndex + l.originY);
    const CRect rect(x, y, x + l.rowRect.getWidth(), y + l.rowRect.getHeight());
    VSTGUI::CViewContainer* container = isRoot ? l.rootContainer : l.listContainer;
    // Without its container a row has nowhere to live.
    if (container == nullptr)
        return;
    if (kind == 0) {
        row = new CKQWILinkCheckboxOnOffButton(rect, container, this, name, sharedFont(l, isRoot ? 17 : 16),
                                               l.checkboxBitmap, nullptr, nullptr);
        expander = new VSTGUI::COnOffButton(expanderRect(rect, l), this, tagExpander, l.expanderBitmap);
        container->addView(expander);
        for (KQWITreeEntry* child : children)
            child->create(treeLayout);
    } else {
        const bool linked = product != nullptr && product->published;
        const bool badged = product != nullptr && data != nullptr && hasUpdateForTickedFormat(*product, *data);
        row = new CKQWILinkCheckboxOnOffButton(rect, container, this, name, sharedFont(l, 17),
                                               formatMatch ? l.checkboxBitmap : l.inactiveBitmap,
                                               linked ? l.linkBitmap : nullptr, badged ? l.updateBadgeBitmap : nullptr);
    }
    if (isRoot)
        return;
    row->onHoverEnter = &KQWITreeEntry::rowHoverEnter;
    row->onHoverEnterContext = this;
    row->onHoverLeave = &KQWITreeEntry::rowHoverLeave;
    row->onHoverLeaveContext = this;
}

// Gives the ticked and plain states the same colours, and sets the label directly so the change
// shows at once.
static void dim(CKQWILinkCheckboxOnOffButton& row)
{
    row.plainBackColor = uiColorTable[10];
    row.tickedBackColor = uiColorTable[10];
    row.frameColor = uiColorTable[10];
    row.plainFontColor = uiColorTable[3];
    row.tickedFontColor = uiColorTable[3];
    row.label->setFontColor(uiColorTable[3]);
    row.label->setBackColor(uiColorTable[10]);
    row.label->setFrameColor(uiColorTable[10]);
}

void KQWITreeEntry::paint(KQWITreeLayout* treeLayout)
{
    if (treeLayout == nullptr)
        return;
    KQWITreeLayout& l = *treeLayout;
    // rowIndex moves in fractions, so positions are cut to whole pixels: 3.86 rows of 20 make
    // 77.2, which becomes 77.
    const CCoord x = static_cast<int>(l.indent * l.level + l.originX);
    const CCoord y = static_cast<int>(l.rowHeight * l.rowIndex + l.originY);
    const CCoord right = l.listContainer != nullptr ? l.listContainer->getWidth() - 20 : x + l.rowRect.getWidth();
    CRect rect(x, y, right, y + l.rowRect.getHeight());

    if (kind == 1) {
        // Hidden rows return before rowIndex moves, so they leave no gap in the list.
        if (!searchMatches()) {
            hide();
            return;
        }
        l.rowIndex += 1.0f;
        if (row == nullptr)
            return;
        row->layoutRow(rect);
        row->invalid();
        row->setVisible(true);
        if (!formatMatch)
            dim(*row);
        return;
    }

    // A group is shown only while some child matches, so an empty group is hidden too.
    const bool anyMatch = std::any_of(children.begin(), children.end(),
                                      [](const KQWITreeEntry* child) { return child->searchMatches(); });
    if (!isRoot && !anyMatch) {
        hide();
        return;
    }
    l.level += 1.0f;
    if (isRoot) {
        // After forceRootnodeRepaint level is 1 and rowIndex 0 here, so with originX 5 the root
        // row lies at x 33, y 88 of its own container.
        const CCoord rootX = l.indent * l.level + l.originX + 2;
        const CCoord rootY = l.rowHeight * l.rowIndex + 88;
        rect = CRect(rootX, rootY, rootX + l.rowRect.getWidth(), rootY + l.rowRect.getHeight());
    }
    if (row != nullptr) {
        if (!isRoot)
            row->setRowText(countedName(*this));
        row->layoutRow(rect);
        row->setVisible(true);
    }
    if (expander != nullptr) {
        const CRect area = expanderRect(rect, l);
        expander->setViewSize(area);
        expander->setMouseableArea(area);
        expander->setValue(open ? 1.0f : 0.0f);
        expander->setVisible(true);
        expander->invalid();
    }
    // With a row height of 20 and originY 0, the root moves rowIndex from 0 to 0.2, so the first
    // group lies at y 4. If it is open, its two products lie at 24 and 44, and the gap of 0.66
    // below puts the next group at 77.
    l.rowIndex += isRoot ? 0.2f : 1.0f;
    for (KQWITreeEntry* child : children) {
        // A closed root still lists its groups; only the rows inside a closed group fold away.
        if (open || isRoot)
            child->paint(treeLayout);
        else
            child->hide();
    }
    l.rowIndex += 0.66f;
    // Undoes the step made above, so the next sibling starts at the same indent. The early returns
    // lie before that step, which keeps the two in balance.
    l.level -= 1.0f;
    if (isRoot)
        NotifyTreeViewCommand(treeCommandLaidOut);
}

void KQWITreeEntry::hide()
{
    if (row != nullptr)
        row->setVisible(false);
    if (expander != nullptr)
        expander->setVisible(false);
    // Rows lie in the shared list container, not inside their group's row, so hiding the group's
    // row alone would leave them visible.
    if (kind == 0)
        for (KQWITreeEntry* child : children)
            child->hide();
}

void KQWITreeEntry::forceRootnodeRepaint()
{
    KQWITreeEntry* root = rootOf(this);
    if (root == nullptr || root->layout == nullptr)
        return;
    // Opening a single group under a closed root turns the root's expander to open as well.
    if (std::any_of(root->children.begin(), root->children.end(), [](const KQWITreeEntry* c) { return c->open; }))
        root->open = true;
    NotifyTreeViewCommand(treeCommandWillRepaint);
    KQWITreeLayout& l = *root->layout;
    // paint leaves rowIndex at the end of the list, so each full pass has to start from zero
    // again.
    l.level = 0;
    l.rowIndex = 0;
    l.indent = 26;
    l.rowHeight = 20;
    root->paint(&l);
    if (l.listContainer != nullptr)
        l.listContainer->invalid();
    NotifyTreeViewCommand(treeCommandLaidOut);
}

// Takes view out of the container it lies in, which releases it.
static void removeFromParent(VSTGUI::CView* view)
{
    // A view that lies in no container has nobody to release it, so its reference is dropped
    // directly.
    if (auto* owner = dynamic_cast<VSTGUI::CViewContainer*>(view->getParentView()))
        owner->removeView(view, true);
    else
        view->forget();
}

void KQWITreeEntry::clear(KQWITreeLayout* treeLayout)
{
    // Reported while the controls and entries still exist, so the page can let go of its pointers
    // to them.
    if (isRoot)
        NotifyTreeViewCommand(treeCommandClearing);
    // Last built, first removed: the list's views then leave from its end, which keeps the
    // removal of thousands of rows linear.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        (*child)->clear(treeLayout);
        // The child's own clear has to come first, because deleting an entry frees neither its
        // controls nor its children.
        delete *child;
    }
    children.clear();
    if (expander != nullptr) {
        expander->setListener(nullptr);
        removeFromParent(expander);
        expander = nullptr;
    }
    if (row == nullptr)
        return;
    // Listeners are detached before removal, so a control still referenced elsewhere cannot call
    // into an entry that is about to be deleted.
    VSTGUI::CControl* listened[] = {row->checkbox, row->linkButton, row->clickArea};
    for (VSTGUI::CControl* control : listened)
        if (control != nullptr)
            control->setListener(nullptr);
    VSTGUI::CView* parts[] = {row->badge, row->clickArea, row->label, row->linkButton, row->checkbox};
    for (VSTGUI::CView* part : parts)
        if (part != nullptr)
            row->removeView(part, true);
    // Emptied while the row still exists, so nothing that runs during its removal finds a released
    // part.
    row->checkbox = nullptr;
    row->linkButton = nullptr;
    row->label = nullptr;
    row->clickArea = nullptr;
    row->badge = nullptr;
    removeFromParent(row);
    row = nullptr;
}

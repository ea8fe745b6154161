#pragma once

#include "platform/vstgui/IControlListener.h"

#include <cstdint>
#include <string>
#include <vector>

class CKQWILinkCheckboxOnOffButton;
class Product;
class WebInstallerData;
struct KQWISelection;
struct KQWITreeLayout;
namespace VSTGUI {
class COnOffButton;
}

// What a tree tells its page through the root's notify function.
enum KQWITreeCommand : int
{
    // The tree has been laid out anew.
    treeCommandLaidOut = 0,
    // The tree is about to be repainted.
    treeCommandWillRepaint = 1,
    // A checkbox or click area changed the selection.
    treeCommandSelectionChanged = 3,
    // The tree's controls are being removed.
    treeCommandClearing = 5,
    // The selection is to be saved.
    treeCommandSaveSelection = 6,
};

// A node of the product tree: the root, a group (a vendor or a bundle) or a product row. The
// page builds the entries, pushes them into their groups and the groups into the root, then
// calls create, paint (with the layout's level and rowIndex at 0) and createSelection on the
// root. A group owns its children: clear deletes them. Main thread only.
class KQWITreeEntry : public VSTGUI::IControlListener
{
public:
    using NotifyFunction = void (*)(void* context, const int& command);

    static constexpr int tagExpander = 0;

    KQWITreeEntry() = default;
    // Frees the entry's own strings and vectors; the children are deleted by clear only.
    ~KQWITreeEntry() override = default;
    KQWITreeEntry(const KQWITreeEntry&) = delete;
    KQWITreeEntry& operator=(const KQWITreeEntry&) = delete;

    // Takes child into this group, last.
    void pushback(KQWITreeEntry* child);
    uint64_t getSize() const;
    // Binds a product row: the row text is the prefix and a blank (when there is a prefix), the
    // product's name, "*" when countAaxDsp and the product has AAX DSP, and " (" location ")"
    // for a location other than release.
    void setProduct(Product* product, bool countAaxDsp, const std::string& prefix, bool formatMatch);
    // 0 not ticked, 1 partly (groups only), 2 ticked. Dim rows and, for product rows, rows the
    // search hides keep their state. The change spreads up to the parents and, with recurse,
    // down to a group's children.
    void setSelected(int state, bool recurse);
    // A group takes its state from its children and shows the count of ticked rows.
    void childSelected();
    // Hands the selection record to the subtree and counts its tickable rows into it.
    void createSelection(KQWISelection* selection);
    // Builds the row controls and expanders of the subtree.
    void create(KQWITreeLayout* layout);
    // Lays out and shows the subtree from the layout's level and rowIndex, hiding what the
    // search leaves out; the root reports treeCommandLaidOut afterwards.
    void paint(KQWITreeLayout* layout);
    // Removes the subtree's controls, deletes every entry below this one and empties
    // children; the root reports treeCommandClearing first.
    void clear(KQWITreeLayout* layout);
    void hide();
    // Lays the whole tree out again from the top, framed by treeCommandWillRepaint and
    // treeCommandLaidOut.
    void forceRootnodeRepaint();
    // Passes command to the root's notify function; nothing happens without root or function.
    void NotifyTreeViewCommand(int command);
    // Checkbox and click area tick (tag 1), the expander opens or closes, the link button
    // opens the product's page on the web site (tag 2).
    void valueChanged(VSTGUI::CControl* control) override;
    // True without search, or when the search text occurs in this entry's or its parent's text.
    bool searchMatches() const;

    // Hover callbacks of the rows; the context is the row's entry.
    static void rowHoverEnter(void* entry);
    static void rowHoverLeave(void* entry);

    // The product of a product row; null for groups and the root.
    Product* product = nullptr;
    // Set for product rows; read only for the update badge.
    WebInstallerData* data = nullptr;
    KQWITreeEntry* parent = nullptr;
    // 0 group (the root too), 1 product row.
    int kind = 0;
    std::string name;
    // name in lower case.
    std::string searchName;
    // What the page's info panel shows for the row.
    std::string info;
    // The search text in lower case; empty for no search.
    std::string searchText;
    // A group's children are shown.
    bool open = true;
    std::vector<KQWITreeEntry*> children;
    // Exist between create and clear; the expander for groups only.
    CKQWILinkCheckboxOnOffButton* row = nullptr;
    VSTGUI::COnOffButton* expander = nullptr;
    KQWITreeLayout* layout = nullptr;
    bool isRoot = false;
    int selected = 0;
    // 0 or 2: what the last click on this row's checkbox set.
    int lastClickState = 0;
    // The product offers a ticked format; false rows are dim and never ticked.
    bool formatMatch = true;
    KQWISelection* selection = nullptr;
    // Set on the root only.
    NotifyFunction notify = nullptr;
    void* notifyContext = nullptr;
};

// The text between the first and the second "."; empty without a second dot.
std::string extractSecondDotField(const std::string& text);
// ASCII letters A to Z become a to z; every other byte stays.
std::string toLowerAscii(const std::string& text);

#include "tests/pages/KQWITreeEntryFixture.h"

#include "tests/support/PageTestSupport.h"

#include "ui/CKQWIScrollView.h"
#include "ui/KQWIUIConstants.h"

#include <cstring>

using VSTGUI::CRect;

void KQWITreeEntryFixture::recordCommand(void* context, const int& command)
{
    static_cast<KQWITreeEntryFixture*>(context)->commands.push_back(command);
}

static void setSearchText(KQWITreeEntry& entry, const std::string& text)
{
    entry.searchText = text;
    for (KQWITreeEntry* child : entry.children)
        setSearchText(*child, text);
}

KQWITreeEntryFixture::KQWITreeEntryFixture() : frame(CRect(0, 0, 1100, 700))
{
    panel = new VSTGUI::CViewContainer(CRect(454, 132, 760, 694));
    panel->setBackgroundColor(uiColorTable[10]);
    frame->addView(panel);
    scroll = new CKQWIScrollView(CRect(1, 170, 302, 556), CRect(0, 0, 304, 386),
                                 VSTGUI::CScrollView::kVerticalScrollbar, 14);
    panel->addView(scroll);
    layout.loadBitmaps();
    layout.listContainer = scroll;
    layout.rootContainer = panel;
    layout.resources = &resources;
    tree.isRoot = true;
    tree.name = "Select All";
    tree.searchName = "select all";
    tree.selection = &selection;
    tree.notify = &recordCommand;
    tree.notifyContext = this;
    release.id = 0;
    std::strcpy(release.name, "Release");
    beta.id = 1;
    std::strcpy(beta.name, "Beta");
}

KQWITreeEntryFixture::~KQWITreeEntryFixture()
{
    tree.clear(&layout);
}

Product& KQWITreeEntryFixture::addProduct(const char* name, const char* key, const DownloadLocation* location)
{
    Product& product = products.emplace_back(static_cast<int32_t>(products.size()), name, key, false, false, 1);
    product.downloadLocation = const_cast<DownloadLocation*>(location != nullptr ? location : &release);
    return product;
}

KQWITreeEntry* KQWITreeEntryFixture::addGroup(const char* name)
{
    auto* group = new KQWITreeEntry;
    group->name = name;
    group->searchName = toLowerAscii(name);
    tree.pushback(group);
    return group;
}

KQWITreeEntry* KQWITreeEntryFixture::addRow(KQWITreeEntry* group, Product& product, bool formatMatch)
{
    auto* row = new KQWITreeEntry;
    row->kind = 1;
    row->setProduct(&product, false, "", formatMatch);
    group->pushback(row);
    return row;
}

void KQWITreeEntryFixture::build()
{
    tree.create(&layout);
    layout.level = 0;
    layout.rowIndex = 0;
    tree.paint(&layout);
    tree.createSelection(&selection);
}

void KQWITreeEntryFixture::search(const std::string& text)
{
    setSearchText(tree, toLowerAscii(text));
    layout.level = 0;
    layout.rowIndex = 0;
    tree.paint(&layout);
}

void KQWITreeEntryFixture::click(const VSTGUI::CView* view)
{
    const VSTGUI::CPoint where = centreInFrame(view);
    frame.click(where.x, where.y);
}

void KQWITreeEntryFixture::moveTo(const VSTGUI::CView* view)
{
    const VSTGUI::CPoint where = centreInFrame(view);
    frame.move(where.x, where.y);
}

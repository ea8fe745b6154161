#pragma once

#include "tests/support/UITestFrame.h"

#include "pages/KQWISelection.h"
#include "pages/KQWITreeEntry.h"
#include "pages/KQWITreeLayout.h"
#include "ui/KQWIResources.h"
#include "catalogue/DownloadLocation.h"
#include "catalogue/Product.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class CKQWIScrollView;

// A product tree on an off-screen frame of the editor's size, placed as the selection page
// places it: the root row in the product panel, every other row in a scroll view of that panel.
// The products live in the fixture; every command the tree sends is recorded.
class KQWITreeEntryFixture : public ::testing::Test
{
protected:
    KQWITreeEntryFixture();
    ~KQWITreeEntryFixture() override;

    // A release product unless another location is named.
    Product& addProduct(const char* name, const char* key = "", const DownloadLocation* location = nullptr);
    KQWITreeEntry* addGroup(const char* name);
    KQWITreeEntry* addRow(KQWITreeEntry* group, Product& product, bool formatMatch = true);
    // create, paint and createSelection, as the page runs them.
    void build();
    // The search of the page: every entry gets the text in lower case, the tree is painted anew.
    void search(const std::string& text);
    void click(const VSTGUI::CView* view);
    void moveTo(const VSTGUI::CView* view);
    static void recordCommand(void* context, const int& command);

    TempRoot root;
    KQWIResources resources;
    UITestFrame frame;
    VSTGUI::CViewContainer* panel = nullptr;
    CKQWIScrollView* scroll = nullptr;
    KQWITreeLayout layout;
    KQWISelection selection;
    KQWITreeEntry tree;
    std::vector<int> commands;
    DownloadLocation release;
    DownloadLocation beta;
    std::deque<Product> products;
};

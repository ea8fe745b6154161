#pragma once

#include "platform/vstgui/CRect.h"

class KQWIResources;
namespace VSTGUI {
class CBitmap;
class CViewContainer;
} // namespace VSTGUI

// Where the rows of a product tree go and what they are drawn with. `level` and `rowIndex` are
// the running position while the tree is laid out. The layout holds one reference to each of
// its bitmaps and gives them up when destroyed; the containers and resources are not owned.
struct KQWITreeLayout
{
    KQWITreeLayout() = default;
    ~KQWITreeLayout();
    KQWITreeLayout(const KQWITreeLayout&) = delete;
    KQWITreeLayout& operator=(const KQWITreeLayout&) = delete;

    // Loads the six bitmaps from the bundle's images, each holding two frames stacked
    // vertically, releasing the ones held before.
    void loadBitmaps();

    int originX = 5;
    int originY = 0;
    float level = 0;
    float rowIndex = 0;
    // Pixels per level and per row step.
    int indent = 26;
    int rowHeight = 20;
    // The template of a row: its height is every row's, its width the root row's.
    VSTGUI::CRect rowRect = VSTGUI::CRect(22, 10, 235, 36);
    VSTGUI::CBitmap* checkboxBitmap = nullptr;
    VSTGUI::CBitmap* partialBitmap = nullptr;
    VSTGUI::CBitmap* inactiveBitmap = nullptr;
    VSTGUI::CBitmap* expanderBitmap = nullptr;
    VSTGUI::CBitmap* linkBitmap = nullptr;
    VSTGUI::CBitmap* updateBadgeBitmap = nullptr;
    // The scrolling container of every row but the root's.
    VSTGUI::CViewContainer* listContainer = nullptr;
    // The container of the root row, above the list.
    VSTGUI::CViewContainer* rootContainer = nullptr;
    // The page's shared resources, for the fonts.
    KQWIResources* resources = nullptr;
};

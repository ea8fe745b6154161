/*
 * Manages the references to the tree's bitmaps: loading swaps each held bitmap for a fresh one,
 * and the destructor drops them all through the same helper.
 */
#include "pages/KQWITreeLayout.h"

#include "ui/KQWIUIHelpers.h"

#include "platform/vstgui/CBitmap.h"

// Nulls the caller's pointer, so a second call on the same member does nothing and no reference is
// dropped twice.
static void release(VSTGUI::CBitmap*& bitmap)
{
    if (bitmap != nullptr)
        bitmap->forget();
    bitmap = nullptr;
}

static void replace(VSTGUI::CBitmap*& bitmap, const char* name, double scaleFactor)
{
    release(bitmap);
    bitmap = loadBitmap(name, scaleFactor);
}

KQWITreeLayout::~KQWITreeLayout()
{
    release(checkboxBitmap);
    release(partialBitmap);
    release(inactiveBitmap);
    release(expanderBitmap);
    release(linkBitmap);
    release(updateBadgeBitmap);
}

void KQWITreeLayout::loadBitmaps()
{
    replace(checkboxBitmap, "ButtonCheckbox.png", 2.0);
    replace(inactiveBitmap, "ButtonCheckboxInactive.png", 2.0);
    replace(partialBitmap, "ButtonCheckboxPartial.png", 2.0);
    replace(expanderBitmap, "TreeviewExpander.png", 1.85);
    replace(linkBitmap, "ButtonLink.png", 2.0);
    replace(updateBadgeBitmap, "badge_update-2x.png", 2.0);
}

#include "ui/KQWIResultPageLayout.h"

#include "ui/KQWIPageBase.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

VSTGUI::CTextLabel* addResultPageHead(KQWIPageBase* page, const char* iconName, const char* title)
{
    KQWIResources* resources = page->getResources();
    page->setBackgroundColor(uiColorTable[4]);

    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    page->addView(logo);

    VSTGUI::CBitmap* iconBitmap = loadBitmap(iconName, 2.0);
    auto* icon =
        new VSTGUI::CViewContainer(CRect(435, 131, 435 + iconBitmap->getWidth(), 131 + iconBitmap->getHeight()));
    icon->setBackground(iconBitmap);
    page->addView(icon);
    iconBitmap->forget();

    auto* titleLabel = createTextLabel(CRect(0, 352, page->getViewSize().right, 452), title, uiColorTable[8],
                                       uiColorTable[10], VSTGUI::kCenterText, resources->fonts[15], uiColorTable[10]);
    page->addView(titleLabel);
    return titleLabel;
}

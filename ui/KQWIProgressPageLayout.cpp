#include "ui/KQWIProgressPageLayout.h"

#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIPageBase.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

void addProgressPageHead(KQWIPageBase* page, const char* title, VSTGUI::CTextLabel*& titleLabel,
                         VSTGUI::CViewContainer*& progressFrame, CKQWIProgressBar*& progressBar,
                         VSTGUI::CTextLabel*& statusLabel)
{
    KQWIResources* resources = page->getResources();
    page->setBackgroundColor(uiColorTable[4]);

    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    page->addView(logo);

    titleLabel = createTextLabel(headerRect, title, uiColorTable[8], uiColorTable[10], VSTGUI::kCenterText,
                                 resources->fonts[15], uiColorTable[10]);
    page->addView(titleLabel);

    VSTGUI::CBitmap* frameBitmap = loadBitmap("ProgressBarFrame.png", 2.0);
    const CRect frameRect(353, 156, 353 + frameBitmap->getWidth(), 157 + frameBitmap->getHeight());
    progressFrame = new VSTGUI::CViewContainer(frameRect);
    progressFrame->setBackground(frameBitmap);
    page->addView(progressFrame);
    frameBitmap->forget();

    const CRect barRect(frameRect.left + 2, frameRect.top + 3, frameRect.right - 2, frameRect.bottom - 2);
    progressBar = new CKQWIProgressBar(barRect);
    page->addView(progressBar);
    statusLabel = createTextLabel(barRect, "", uiColorTable[1], uiColorTable[10], VSTGUI::kCenterText,
                                  resources->fonts[6], uiColorTable[10]);
    page->addView(statusLabel);
}

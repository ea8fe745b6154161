#include "ui/KQWIPageWelcome.h"

#include "ui/CKQWIKickButton.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/VstKeyCode.h"

using VSTGUI::CRect;

KQWIPageWelcome::KQWIPageWelcome(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                                 KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{}

void KQWIPageWelcome::setupPage()
{
    setBackgroundColor(uiColorTable[4]);

    VSTGUI::CBitmap* logoBitmap = loadBitmap("OVLogoLarge.png", 2.0);
    auto* logo =
        new VSTGUI::CViewContainer(CRect(466, 158, 466 + logoBitmap->getWidth(), 158 + logoBitmap->getHeight()));
    logo->setBackground(logoBitmap);
    addView(logo);
    logoBitmap->forget();

    const double right = resources->viewRect.right;
    addView(createTextLabel(CRect(0, 299, right, 359), "Welcome to the", uiColorTable[1], uiColorTable[10],
                            VSTGUI::kCenterText, resources->fonts[13], uiColorTable[10]));
    addView(createTextLabel(CRect(0, 359, right, 419), "Orvanta Kitloom", uiColorTable[1], uiColorTable[10],
                            VSTGUI::kCenterText, resources->fonts[13], uiColorTable[10]));

    new CKQWIKickButton(CRect(438, 461, 663, 500), this, tagGetStarted, "Get Started", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    setVisible(false);
}

void KQWIPageWelcome::valueChanged(VSTGUI::CControl* control)
{
    if (control != nullptr && control->getValue() > 0.5f && control->getTag() == tagGetStarted)
        reportResult(resultGetStarted);
}

int32_t KQWIPageWelcome::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.virt == VKEY_RETURN)
        reportResult(resultGetStarted);
    return KQWIPageBase::onKeyDown(keyCode);
}

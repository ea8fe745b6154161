#pragma once

#include "ui/KQWIPageBase.h"

#include <string>
#include <vector>

class CKQWILinkButton;

// Page 0: the greeting and the licence agreement, one label per text line, every line's first
// web link clickable. "Accept" records the agreement in the user settings.
class KQWIPageEula : public KQWIPageBase
{
public:
    KQWIPageEula(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                 KQWIResources* resources, void* parentHandle);

    static constexpr int resultAccepted = 1;
    static constexpr int resultDeclined = 2;
    static constexpr int tagLink = 0;
    static constexpr int tagAccept = 1;
    static constexpr int tagDecline = 2;

    void setupPage() override;
    void valueChanged(VSTGUI::CControl* control) override;

    // The agreement text wrapped at 72 characters is laid out in points of "Ubuntu Mono" 13.
    static constexpr int wrapWidth = 72;
    static constexpr double characterWidth = 6.5;

    // Owned by the scroll view; in line order.
    std::vector<CKQWILinkButton*> linkButtons;

protected:
    // The bundle resource "LicenseAgreement.txt" up to its first NUL byte; empty when it cannot
    // be read.
    virtual std::string readAgreement() const;
};

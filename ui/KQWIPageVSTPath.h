#pragma once

#include "ui/KQWIPageBase.h"

#include <string>

namespace VSTGUI {
class CTextEdit;
}

// Page 7: the folder for the VST 2 versions of Windows targets, with "Browse", "Install" and
// "Go Back". Built at every catalogue hand-over and kept hidden; only a Windows host shows it.
// The chosen folder lives in UserData (vstpath for Windows 64-bit, vst32path for 32-bit).
// Results: 2 install, 3 go back. Main thread only.
class KQWIPageVSTPath : public KQWIPageBase
{
public:
    static constexpr int resultInstall = 2;
    static constexpr int resultGoBack = 3;
    static constexpr int tagPathField = 0;
    static constexpr int tagBrowse = 1;
    static constexpr int tagInstall = 2;
    static constexpr int tagGoBack = 3;

    using KQWIPageBase::KQWIPageBase;

    // Builds a new set of views each call; ends hidden.
    void setupPage() override;
    // Shown, the field holds the default VST 2 folder of the page's target platform.
    void setVisible(bool show) override;
    void valueChanged(VSTGUI::CControl* control) override;

    // The imported bundle's platform while importing, else the destination platform.
    int targetPlatform() const;

    // The latest field; null before the first setupPage.
    VSTGUI::CTextEdit* pathField = nullptr;

private:
    // By the destination platform only: 2 vstpath, 3 vst32path, others nothing.
    void storeFolder(const std::string& folder) const;
    std::string defaultFolder() const;
};

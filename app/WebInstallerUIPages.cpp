// What the editor does to each particular page. A page whose class is not part of the build
// has no pointer, and every operation on it does nothing.
#include "app/WebInstallerUI.h"

void WebInstallerUI::forgetPages()
{
    pageWelcome = nullptr;
    pageEula = nullptr;
    pageLogin = nullptr;
    pageSelection = nullptr;
    pageDownload = nullptr;
    pageInstallation = nullptr;
    pageInstallationComplete = nullptr;
    pageInstallationFailed = nullptr;
    pageVSTPath = nullptr;
    pageGetMetadata = nullptr;
    pageUpdate = nullptr;
    pagePreferences = nullptr;
    pageQueryUpdatedPackages = nullptr;
}

bool WebInstallerUI::hasPage(int id) const
{
    switch (id) {
    case 0: return pageEula != nullptr;
    case 1: return pageWelcome != nullptr;
    case 2: return pageLogin != nullptr;
    case 3: return pageGetMetadata != nullptr;
    case 5: return pageSelection != nullptr;
    case 6: return pageDownload != nullptr;
    case 7: return pageVSTPath != nullptr;
    case 8: return pageInstallation != nullptr;
    case 9: return pageInstallationComplete != nullptr;
    case 10: return pageInstallationFailed != nullptr;
    case 12: return pageUpdate != nullptr;
    case 13: return pagePreferences != nullptr;
    case 14: return pageQueryUpdatedPackages != nullptr;
    default: return false;
    }
}

void WebInstallerUI::createPage(int) {}

void WebInstallerUI::showPageView(int, bool) {}

void WebInstallerUI::handOverTo(int) {}

void WebInstallerUI::setUpdateMandatory(bool) {}

void WebInstallerUI::replaceSelectionPage() {}

void WebInstallerUI::passExportTargets() {}

void WebInstallerUI::idleSelection() {}

void WebInstallerUI::idleLogin() {}

void WebInstallerUI::idleMetadata() {}

void WebInstallerUI::idleScan() {}

void WebInstallerUI::idleDownload() {}

void WebInstallerUI::idleInstallation() {}

void WebInstallerUI::idleUpdate() {}

void WebInstallerUI::cancelDownload() {}

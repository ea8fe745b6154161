#include "catalogue/WebInstallerData.h"

#include "catalogue/UserData.h"
#include "services/KQThread.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "services/WIAutoUpdate.h"
#include "base/KQWIDataHelper.h"

WebInstallerData::WebInstallerData(VSTGUI::CFrame* editorFrame, void* parentView)
    : parent(parentView)
    , frame(editorFrame)
    , destinationPlatform(KQWIDataHelper::getSystemOS(true))
{
    // The settings file and the image cache live here; a folder that cannot be made only means
    // that nothing is written there later.
    KQWIDataHelper::mkdirRecursive(KQWIDataHelper::getDataCachePath(), 0755);
    KQWIDataHelper::mkdirRecursive(KQWIDataHelper::getImageCachePath(), 0755);
    UserData::instance();
    // Starts connecting to the helper at once, so it is set up while the user signs in.
    helperConnection = new KQWIInstallationHelperConnection();
    // The thread is detached; its object is not needed once the thread runs.
    delete new KQThread(WIAutoUpdate::RemoveOldBinary, nullptr);
}

// The installation worker: downloaded packages, a Venue export into the chosen folder, or the
// imported package files and bundle members, each installed by the privileged helper.
#include "pages/KQWIPageInstallation.h"

#include "services/KQWIInstallationHelperConnection.h"
#include "catalogue/KQWIInstallerBundle.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"

#include <algorithm>
#include <cstdint>
#include <string>

static constexpr int installing = InstallationStatus::stateInstalling;

void KQWIPageInstallation::connectHelper()
{
    data->helperConnection->ensureConnectionAvailable();
}

bool KQWIPageInstallation::installPackage(const std::string& path, const std::string& name, const std::string& root,
                                          int size, int64_t offset)
{
    return data->helperConnection->installPackageSync(path, name, root, size, offset);
}

void KQWIPageInstallation::keepFailureTexts(const std::string& title, const std::string& detail)
{
    data->helperConnection->errorMessage = title;
    data->helperConnection->errorDetail = detail;
}

// An imported package that fails its check is not installed; the check's texts say why.
bool KQWIPageInstallation::refuseDamaged()
{
    keepFailureTexts(KQWIDataHelper::lastErrorStr1, KQWIDataHelper::lastErrorStr2);
    return false;
}

bool KQWIPageInstallation::installDownloaded(bool& stopped)
{
    const size_t count =
        std::min({data->downloadedPaths.size(), data->downloadedLabels.size(), data->downloadedFiles.size()});
    // A Venue export unpacks into the chosen folder; otherwise each package picks its own.
    const std::string root = data->destinationPlatform == 4 ? destinationFolder : std::string();
    for (size_t i = 0; i < count; ++i) {
        if ((stopped = stopRequested.load()))
            return true;
        const std::string& label = data->downloadedLabels[i];
        updateStatus({"Installing " + label, installing, InstallationStatus::fraction(i, count)});
        if (!installPackage(data->downloadedPaths[i], label, root, 0, 0))
            return false;
        data->updateVersion(data->downloadedFiles[i]);
    }
    return true;
}

bool KQWIPageInstallation::installImported(bool& stopped)
{
    const size_t files = data->packageFiles.size();
    const size_t members = static_cast<size_t>(std::max(data->packageCount, 0));
    const size_t total = files + members;
    for (size_t i = 0; i < files; ++i) {
        if ((stopped = stopRequested.load()))
            return true;
        const std::string& path = data->packageFiles[i];
        updateStatus({"Installing...", installing, InstallationStatus::fraction(i, total)});
        if (!KQWIInstallerBundle::readPackageFile(path))
            return refuseDamaged();
        if (!installPackage(path, "", "", 0, 0))
            return false;
    }
    // Each member is read and checked on its own, then the helper reads it from the bundle.
    const std::string& bundle = data->importBundlePath;
    // Nothing but a regular file is read: what else stands there has no size.
    KQWIInstallerBundle::Header header;
    if (members > 0)
        KQWIInstallerBundle::readHeader(bundle, header);
    const uint64_t bundleSize = header.fileSize;
    uint64_t offset = data->firstPackageOffset;
    for (size_t k = 1; k <= members; ++k) {
        if ((stopped = stopRequested.load()))
            return true;
        uint64_t size = 0;
        if (!KQWIInstallerBundle::readMember(bundle, offset, bundleSize, size))
            return refuseDamaged();
        if (!installPackage(bundle, "", "", static_cast<int>(size), static_cast<int64_t>(offset)))
            return false;
        updateStatus({"Installing... ", installing, InstallationStatus::fraction(files + k, total)});
        offset += size;
    }
    return true;
}

void* KQWIPageInstallation::handleInstallationFunc(void* argument)
{
    auto* page = static_cast<KQWIPageInstallation*>(argument);
    page->updateStatus({"Connect to installation helper tool...", installing, 0.0f});
    // Its result does not stop the run: without a usable helper the first installation fails.
    page->connectHelper();
    bool stopped = false;
    const bool ok =
        page->data->installationType == 2 ? page->installImported(stopped) : page->installDownloaded(stopped);
    if (stopped)
        return nullptr;
    page->updateStatus({"", InstallationStatus::stateFinished, 0.0f});
    page->reportResult(ok ? resultInstalled : resultInstallationFailed);
    return nullptr;
}

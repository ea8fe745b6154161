// Import of an installer bundle or of single package files for Import/Install.
#include "catalogue/WebInstallerData.h"

#include "catalogue/KQWIFileTypes.h"
#include "catalogue/KQWIInstallerBundle.h"
#include "base/KQData.h"
#include "base/KQPackage.h"
#include "base/KQPackageReader.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CNewFileSelector.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using VSTGUI::CNewFileSelector;

static const char* const chooseBundle = "Please choose a valid OV installer bundle.";

// Platform 0 suits this system, and so does a package for any platform that installs into the
// applications or the temporary folder; a file too short for the two words, or something other
// than a file (a pipe would never end its read), is not taken.
static bool suitsThisSystem(const std::string& path)
{
    KQData header;
    if (!kq_isfile(path) || !header.readPartial(path.c_str(), packageSizeOffset, 0))
        return false;
    const int32_t location = KQPackageReader::readWord(header.getPtr(), header.getSize(), packageLocationOffset);
    const int32_t platform = KQPackageReader::readWord(header.getPtr(), header.getSize(), packagePlatformOffset);
    if (platform == KQWIDataHelper::getSystemOS(true))
        return true;
    return platform == platformAny && (location == locationApplications || location == locationTemp);
}

static bool importFailed(WebInstallerData& data, const char* title, const char* detail)
{
    data.messageLine1 = title;
    data.messageLine2 = detail;
    return false;
}

static bool importBundle(WebInstallerData& data, const std::string& bundlePath)
{
    KQWIInstallerBundle::Header header;
    const int read = KQWIInstallerBundle::readHeader(bundlePath, header);
    if (read == KQWIInstallerBundle::headerUnreadable)
        return importFailed(data, "Error: Invalid installer bundle (ImportError1) ", chooseBundle);
    if (read == KQWIInstallerBundle::headerTooShort)
        return importFailed(data, "Error: Invalid installer bundle (ImportError2)", chooseBundle);
    data.importedPlatform = header.platform;
    if (header.magic != KQWIInstallerBundle::magic)
        return importFailed(data, "Error: Invalid installer bundle (ImportError3)", chooseBundle);
    if (header.platform != KQWIDataHelper::getSystemOS(true))
        return importFailed(data, "Error (ImportError4): This OV installer file",
                            "contains software for a different platform.");
    // A text or a count that the file cannot hold, or a text longer than any catalogue reply,
    // makes the bundle as invalid as a short one.
    std::string text;
    if (header.packageCount > INT32_MAX || header.textLength > WebInstallerData::largestReply
        || !KQWIInstallerBundle::readText(bundlePath, header, text))
        return importFailed(data, "Error: Invalid installer bundle (ImportError2)", chooseBundle);
    data.replyText = std::move(text);
    data.importBundlePath = bundlePath;
    data.firstPackageOffset = KQWIInstallerBundle::headerSize + header.textLength;
    data.packageCount = static_cast<int>(header.packageCount);
    return true;
}

bool WebInstallerData::importInstaller(std::string& path)
{
    std::vector<std::string> chosen;
    if (CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile)) {
        selector->setTitle("Import product installer...");
        selector->addFileExtension(installerFileType);
        if (atLeastThreeLocations) {
            selector->setAllowMultiFileSelection(true);
            selector->addFileExtension(packageFileType);
        }
        selector->setDefaultExtension(installerFileType);
        if (selector->runModal()) {
            for (uint32_t i = 0; i < selector->getNumSelectedFiles(); ++i) {
                if (const char* file = selector->getSelectedFile(i))
                    chosen.emplace_back(file);
            }
        }
        selector->forget();
    }
    return importInstallerFiles(chosen, path);
}

bool WebInstallerData::importInstallerFiles(const std::vector<std::string>& files, std::string& path)
{
    path.clear();
    bundleFiles.clear();
    packageFiles.clear();
    packageCount = 0;
    for (const std::string& file : files) {
        if (file.find("ovpackage") != std::string::npos) {
            if (!suitsThisSystem(file))
                continue;
            packageFiles.push_back(file);
            path = file;
        } else if (file.find("ovbundle") != std::string::npos) {
            bundleFiles.push_back(file);
            path = file;
        }
    }
    if (bundleFiles.empty())
        return !packageFiles.empty();
    return importBundle(*this, bundleFiles.front());
}

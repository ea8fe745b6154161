/*
 * Fetches an update package into memory, checks it, and only then writes it to disk; separately,
 * it derives the running bundle's names from the executable's path and restarts that bundle.
 * DownloadBinary passes its checks from cheap to final and hands out a path only when all
 * succeeded. GetBinaryPathAndName and PerformRestart share removeLastComponents, which climbs from
 * the executable to the bundle three levels above it.
 */
#include "services/WIAutoUpdate.h"

#include "services/KQDownload.h"
#include "base/KQData.h"
#include "base/KQDownloadFile.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"
#include "base/Logger.h"
#include "platform/foundation/OpenCommand.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

void (*WIAutoUpdate::quitMainLoop)() = nullptr;

static void logInfo(const std::string& text)
{
    Logger::getInstance()->log(Logger::LOG_INFO, text);
}

static void logError(const std::string& text)
{
    Logger::getInstance()->log(Logger::LOG_ERROR, text);
}

// The reply as text up to its first zero byte: for a package, only its first bytes.
static std::string_view textBeforeZero(const KQData& reply)
{
    if (reply.getSize() == 0)
        return {};
    const char* bytes = reinterpret_cast<const char*>(reply.getPtr());
    const void* zero = std::memchr(bytes, 0, reply.getSize());
    // Without a zero byte the whole reply is text; the reply's size bounds the search, since
    // nothing promises a terminator.
    const size_t length = zero == nullptr ? reply.getSize() : static_cast<const char*>(zero) - bytes;
    return std::string_view(bytes, length);
}

bool WIAutoUpdate::DownloadBinary(const std::string& host, const std::string& folder, const std::string& fileName,
                                  std::string& packagePath)
{
    logInfo("Automatic Update: Download update binary");
    KQDownload download(host, folder + fileName, "OV/Online Inst", "Content-Type:multipart/form-data");
    // The package is held whole: one larger than the machine's memory could never be.
    download.setReplyLimit(kq_memorysize());
    KQData reply;
    if (!download.getFile(&reply, nullptr, nullptr, 32768, 30, KQDownload::GET, "")) {
        logError("Automatic Update: Error on downloading update binary!");
        return false;
    }
    // A transfer can succeed and still bring an error document instead of a package, so the start
    // of the body is searched for its marks.
    const std::string_view text = textBeforeZero(reply);
    if (text.find("AccessDenied") != std::string_view::npos
        || text.find("<?xml version=\"1.0\"?>") != std::string_view::npos) {
        logError("Automatic Update: Access error!");
        return false;
    }
    // Checked while still in memory, so a package that fails never reaches the download folder.
    if (!KQWIDataHelper::verifyPackage(reinterpret_cast<const KQPackage*>(reply.getPtr()), reply.getSize())) {
        logError("Automatic Update: Error varifying downloaded binary package!");
        return false;
    }
    KQDownloadFile stored;
    std::string file;
    // The steps stop at the first failure. The final path comes from keep, and packagePath is
    // assigned only afterwards, so a failed download leaves the caller's string as it was.
    if (!stored.open("(0).ovpackage") || !stored.write(reply.getPtr(), reply.getSize()) || !stored.keep(file)) {
        logError("Automatic Update: Error writing updating binary to tmp folder!");
        return false;
    }
    packagePath = file;
    return true;
}

std::string WIAutoUpdate::removeLastComponents(std::string path, int count)
{
    // With count 3, /apps/N.app/Contents/MacOS/N becomes /apps/N.app/Contents/MacOS, then
    // /apps/N.app/Contents, then /apps/N.app.
    for (int i = 0; i < count; ++i) {
        const size_t separator = path.find_last_of("/\\");
        if (separator == std::string::npos)
            return {};
        path.resize(separator);
    }
    return path;
}

std::string WIAutoUpdate::oldBundleName(const std::string& appName)
{
    std::string name = appName;
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 can have as char.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string suffix = ".app";
    // The size test comes first, or the subtraction would wrap for a short name. The name is
    // already in lower case, so Reverb.APP matches too and gives reverb_old.app.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size()) + "_old.app";
    return name + "_old";
}

bool WIAutoUpdate::GetBinaryPathAndName(std::string& appName, std::string& oldAppName, std::string& appDir,
                                        std::string& exePath)
{
    // The system's limit: the path and its terminating zero in 1024 bytes. readlink cuts a longer
    // path silently, so a full buffer means it did not fit.
    char buffer[1024];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return false;
    // readlink writes no terminating zero, so the length must be passed along.
    const std::string executable(buffer, static_cast<size_t>(length));
    const std::string bundle = removeLastComponents(executable, 3);
    const size_t separator = bundle.find_last_of("/\\");
    exePath = executable;
    appName = separator == std::string::npos ? bundle : bundle.substr(separator + 1);
    // Keeps the trailing separator, so that appDir + appName is the bundle's path again.
    appDir = separator == std::string::npos ? std::string() : bundle.substr(0, separator + 1);
    oldAppName = oldBundleName(appName);
    return true;
}

void WIAutoUpdate::PerformRestart(const std::string& exePath)
{
    logInfo("Automatic Update: Perform restart");
    const std::string bundle = removeLastComponents(exePath, 3);
    std::string error;
    // This instance still runs here, so -n is needed to ask for a second one. A failure is logged
    // and the quit below follows all the same.
    if (OpenCommand::run({"-n", bundle}, error) != 0)
        logError("PerformRestart(): " + error);
    if (quitMainLoop != nullptr)
        quitMainLoop();
}

void* WIAutoUpdate::RemoveOldBinary(void*)
{
    std::string appName;
    std::string oldAppName;
    std::string appDir;
    std::string exePath;
    GetBinaryPathAndName(appName, oldAppName, appDir, exePath);
    return nullptr;
}

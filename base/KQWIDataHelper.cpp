#include "base/KQWIDataHelper.h"

#include "platform/foundation/HomeDirectory.h"
#include "platform/foundation/SystemRoot.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string KQWIDataHelper::lastErrorStr1;
std::string KQWIDataHelper::lastErrorStr2;
std::string KQWIDataHelper::currentUser;
std::string KQWIDataHelper::currentHomeDir;

std::string KQWIDataHelper::wordWrap(std::string text, int width)
{
    // A width below 1 would never advance through the text.
    if (width < 1)
        return text;
    const size_t step = static_cast<size_t>(width);
    size_t p = 0;
    while (p < text.size()) {
        const std::string window = text.substr(p, step);
        const size_t lineFeed = window.rfind('\n');
        if (lineFeed != std::string::npos) {
            p += lineFeed + 1;
            continue;
        }
        const size_t blank = window.rfind(' ');
        // A window that reaches the end of the text needs no break. With width 5, "ab cd ef" gets
        // a line feed at position 2; the next window, "cd ef", ends the text and stays as it is.
        if (blank != std::string::npos && p + step < text.size()) {
            text[p + blank] = '\n';
            p += blank + 1;
            continue;
        }
        p += step + 1;
    }
    return text;
}

void KQWIDataHelper::replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // Searching again from the start would never end when the replacement holds `from`;
    // such a replacement is made in one pass.
    const bool restart = to.find(from) == std::string::npos;
    size_t position = text.find(from);
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        // Nothing before the replaced place matched, so a new occurrence overlaps it: the
        // search resumes there instead of at the start, with the same result.
        const size_t resume =
            restart ? (position + 1 > from.size() ? position + 1 - from.size() : 0) : position + to.size();
        position = text.find(from, resume);
    }
}

std::string KQWIDataHelper::extractURL(const std::string& text)
{
    size_t start = text.find("http://");
    if (start == std::string::npos)
        start = text.find("https://");
    if (start == std::string::npos)
        start = text.find("www.");
    if (start == std::string::npos)
        return {};
    // The longer ending is tried first, because ".htm" also matches inside ".html" and would lose
    // the "l".
    size_t end = text.find(".html");
    if (end != std::string::npos) {
        end += 5;
    } else {
        end = text.find(".htm");
        if (end == std::string::npos)
            return {};
        end += 4;
    }
    const std::string link = end < start ? text.substr(start) : text.substr(start, end - start);
    return std::string(start, ' ') + link;
}

bool KQWIDataHelper::lexicalOrder(const std::string& a, const std::string& b, bool ascending)
{
    // Folds ASCII letters only. The signed 8-bit result sorts bytes from 128 up before ASCII,
    // whether or not plain char is signed.
    const auto upper = [](char c) -> int8_t {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        return static_cast<int8_t>(c);
    };
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < shorter; ++i) {
        const int8_t left = upper(a[i]);
        const int8_t right = upper(b[i]);
        if (left > right)
            return ascending;
        if (left < right)
            return !ascending;
    }
    // One string begins with the other, so length decides: ascending, "abc" against "ab" gives 3
    // >= 2, true. Since equal strings give true, this is not the strict ordering std::sort
    // requires.
    return ascending ? a.size() >= b.size() : a.size() <= b.size();
}

std::string KQWIDataHelper::seconds2TimeString(uint32_t seconds)
{
    // 3661 seconds become 01:01:01 and 59 become 00:59. Hours may take more than two digits; the
    // largest input needs seven, which still fits the buffer.
    const unsigned hours = seconds / 3600;
    const unsigned minutes = seconds % 3600 / 60;
    const unsigned rest = seconds % 60;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof(text), "%02u:%02u:%02u\n", hours, minutes, rest);
    else
        std::snprintf(text, sizeof(text), "%02u:%02u\n", minutes, rest);
    return text;
}

bool KQWIDataHelper::is64BitWindows()
{
    return false;
}

int KQWIDataHelper::getSystemOS(bool)
{
    return 0;
}

std::string KQWIDataHelper::queryVSTPathFromRegistry()
{
    return {};
}

std::string KQWIDataHelper::getTempFolder()
{
    return systemRootPath("/tmp");
}

// One folder per user: a shared one could be made first by another local user, who could then
// place or swap the packages that the helper installs as root.
static std::string usualDownloadFolder()
{
    return KQWIDataHelper::getTempFolder() + "/" + "Orvanta-" + std::to_string(geteuid());
}

// When another user holds the usual name, this process downloads into a fresh private folder
// instead; `fallbackFor` is the usual name it stands in for, so that another system root starts
// afresh. Both under fallbackMutex; empty while the usual folder serves.
static std::mutex fallbackMutex;
static std::string fallbackFor;
static std::string fallbackFolder;

std::string KQWIDataHelper::getDownloadFolder()
{
    const std::string usual = usualDownloadFolder();
    std::lock_guard<std::mutex> guard(fallbackMutex);
    return fallbackFor == usual && !fallbackFolder.empty() ? fallbackFolder : usual;
}

// The folder as a directory descriptor when it is a directory of this user's and no link; -1
// otherwise.
static int openOwnFolder(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat info
    {};
    if (fstat(descriptor, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// The same for a folder that is closed to others as well. A folder of the user's own that lacks
// the owner's bits (made under a strict umask) gets them.
static int openPrivateFolder(const std::string& folder)
{
    const int descriptor = openOwnFolder(folder);
    if (descriptor < 0)
        return -1;
    struct stat info
    {};
    const bool closed = fstat(descriptor, &info) == 0 && (info.st_mode & 077) == 0;
    if (!closed || ((info.st_mode & 0700) != 0700 && fchmod(descriptor, 0700) != 0)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int KQWIDataHelper::openDownloadFolder()
{
    const std::string usual = usualDownloadFolder();
    mkdirRecursive(getTempFolder(), 0755);
    std::lock_guard<std::mutex> guard(fallbackMutex);
    if (fallbackFor == usual && !fallbackFolder.empty()) {
        const int descriptor = openPrivateFolder(fallbackFolder);
        if (descriptor >= 0)
            return descriptor;
    }
    mkdir(usual.c_str(), 0700);
    const int descriptor = openPrivateFolder(usual);
    if (descriptor >= 0) {
        fallbackFor.clear();
        fallbackFolder.clear();
        return descriptor;
    }
    // The name is not this user's private folder (another user made it first, or it is a
    // link): nothing is written through it, and this run uses a fresh folder of its own.
    std::string fresh = usual + "-XXXXXX";
    if (mkdtemp(fresh.data()) == nullptr)
        return -1;
    fallbackFor = usual;
    fallbackFolder = fresh;
    return openPrivateFolder(fresh);
}

void KQWIDataHelper::deleteTempFiles()
{
    const std::string folder = getDownloadFolder();
    {
        std::lock_guard<std::mutex> guard(fallbackMutex);
        if (folder == fallbackFolder) {
            fallbackFor.clear();
            fallbackFolder.clear();
        }
    }
    const int descriptor = openOwnFolder(folder);
    if (descriptor < 0)
        return;
    close(descriptor);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string KQWIDataHelper::getUserDataPath()
{
    return homeDirectory() + "/Library/Application Support";
}

std::string KQWIDataHelper::getApplicationStatePath()
{
    return homeDirectory() + "/Library/Saved Application State" + "/com.orvanta.plugins.OVKitloom.savedState/";
}

// The trailing slash belongs to the result: getUserXMLFilename appends its file name directly.
std::string KQWIDataHelper::getDataCachePath()
{
    return getUserDataPath() + "/Orvanta Kitloom/";
}

std::string KQWIDataHelper::getImageCachePath()
{
    return getDataCachePath() + "/" + "ImageCache/";
}

std::string KQWIDataHelper::getUserXMLFilename()
{
    return getDataCachePath() + "ov.info";
}

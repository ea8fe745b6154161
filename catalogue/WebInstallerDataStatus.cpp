// The installed-status scan: which listed Mac packages are on disk, in which version.
#include "catalogue/WebInstallerData.h"

#include "catalogue/InstalledStatusDocumentInternal.h"
#include "base/KQCrypto.h"
#include "base/KQData.h"
#include "base/KQWIDataHelper.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds which listed Mac packages are installed by looking for their bundles on disk, and reads
// each version from the bundle's property list. A package's format key gives a root folder; the
// root and the listed file names give candidate paths; the first directory among them counts as
// the install, and its version is weighed against the listed one. Results go both into the product
// in memory and into the status file. The full scan collects its findings in one document, while
// updating a single package saves at once. Both need the products and file lists to be filled
// beforehand.
const size_t maximumVersionLength = 255;

// One "/" between the two, unless `folder` already ends with one; a `name` that begins with "/"
// stands for itself.
std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name.front() == '/')
        return name;
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    // An empty folder still gets the slash, so "" and "a" give "/a"; callers must rule out an
    // empty root themselves.
    return folder + "/" + name;
}

bool isDirectory(const std::string& path, struct stat& info)
{
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The first path that is a directory, symbolic links followed, with what stat said of it in
// `info`; paths.size() when there is none.
size_t firstDirectory(const std::vector<std::string>& paths, struct stat& info)
{
    for (size_t i = 0; i < paths.size(); ++i) {
        if (isDirectory(paths[i], info))
            return i;
    }
    return paths.size();
}

// The whole file in one read loop; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.clear();
    char block[16384];
    bool done = true;
    for (;;) {
        const ssize_t got = read(fd, block, sizeof(block));
        if (got == 0)
            break;
        if (got < 0) {
            // A signal can interrupt read before any byte arrives; that is no error of the file,
            // so the same read is tried again.
            if (errno == EINTR)
                continue;
            done = false;
            break;
        }
        text.append(block, static_cast<size_t>(got));
    }
    close(fd);
    return done;
}

// True with `version` set when the list holds the key; a value of another type reads as empty.
bool readShortVersion(const std::string& plistPath, std::string& version)
{
    std::string data;
    if (!readWholeFile(plistPath, data))
        return false;
    PropertyList plist;
    if (!plist.parse(data))
        return false;
    const std::vector<std::string> keys = plist.getKeys({});
    // The key is tested apart from its value, because the caller moves on to the next path when
    // the key is missing but stops with an empty version when it is there without a usable text.
    if (std::find(keys.begin(), keys.end(), "CFBundleShortVersionString") == keys.end())
        return false;
    version = plist.getString({"CFBundleShortVersionString"});
    return true;
}

// The version of the first bundle among paths[first...] that yields one, paths[first] being a
// directory already seen; empty when none does.
std::string versionFrom(const std::vector<std::string>& paths, size_t first)
{
    for (size_t i = first; i < paths.size(); ++i) {
        struct stat info
        {};
        if (i != first && !isDirectory(paths[i], info))
            continue;
        // A list that cannot be opened counts as missing; no separate existence test.
        std::string version;
        if (!readShortVersion(joinPath(joinPath(paths[i], "Contents"), "Info.plist"), version))
            continue;
        while (!version.empty() && (version.back() == '\r' || version.back() == '\n'))
            version.pop_back();
        if (version.size() > maximumVersionLength)
            version.resize(maximumVersionLength);
        return version;
    }
    return {};
}

// A piece that strtoll reads whole (the empty piece as 0), clamped to the 64-bit range.
bool decimalValue(const std::string& piece, long long& value)
{
    const char* start = piece.c_str();
    char* end = nullptr;
    value = std::strtoll(start, &end, 10);
    // The whole piece must be consumed: "12" passes, "12b" stops at the "b" and fails. For an
    // empty piece strtoll converts nothing, end stays at start, and the value is 0.
    return end == start + piece.size();
}

// Compares as numbers only when both pieces are numbers, so "10" is above "9". Otherwise both are
// compared as text: "1b" is above "10" because "b" sorts after "0".
int compareVersionPieces(const std::string& x, const std::string& y)
{
    long long a = 0;
    long long b = 0;
    if (decimalValue(x, a) && decimalValue(y, b))
        return a > b ? 1 : a < b ? -1 : 0;
    const int order = x.compare(y);
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

// Gives 0 for a key that the table does not hold.
int packageFormatId(const std::string& key)
{
    const auto known = PackageFormat::fromStringMap.find(key);
    return known != PackageFormat::fromStringMap.end() ? known->second : 0;
}

// Platform 0 is the Mac one here; an id without a platform entry is not a Mac package.
bool isMacPackage(int id)
{
    const auto platform = PackageFormat::packageFormatToPlatform.find(id);
    return platform != PackageFormat::packageFormatToPlatform.end() && platform->second == 0;
}

bool listsBaseName(const Product& product, const std::string& baseName)
{
    return std::find(product.packageBaseNames.begin(), product.packageBaseNames.end(), baseName)
           != product.packageBaseNames.end();
}

} // namespace

int WebInstallerData::queryUpdatedPackages()
{
    if (products.empty())
        return 1;
    cancelQuery.exchange(false);
    progressMutex.lock();
    const float start = progress;
    progressMutex.unlock();

    // Every finding goes into one in-memory copy of the status file, written once at the end:
    // the same file as one save per finding, without reading and rewriting it each time.
    InstalledStatusDocument status;
    if (!fileInfoMaps.empty())
        status.read(getLocalJsonPath());
    const float step =
        fileInfoMaps.empty() ? 0.0f : (0.85f - start) / static_cast<float>(products.size() * fileInfoMaps.size());
    for (size_t g = 0; g < fileInfoMaps.size(); ++g) {
        const FileInfoMap& list = fileInfoMaps[g];
        for (Product& product : products) {
            if (cancelQuery.load())
                break;
            progressMutex.lock();
            progress += step;
            progressMutex.unlock();
            if (product.downloadLocation == nullptr || product.downloadLocation->id != static_cast<int32_t>(g))
                continue;
            for (const std::string& baseName : product.packageBaseNames) {
                if (cancelQuery.load())
                    break;
                const auto group = list.find(baseName);
                if (group == list.end())
                    continue;
                for (const auto& [packageName, entry] : group->second) {
                    if (cancelQuery.load())
                        break;
                    const std::string key = getPackageFormatKey(entry.Package);
                    if (key.empty())
                        continue;
                    const int id = packageFormatId(key);
                    if (entry.Filenames.empty() || !isMacPackage(id))
                        continue;
                    const std::vector<std::string> paths = getInstalledPaths(key, entry);
                    // One stat of the bundle serves the test, the version and the record.
                    struct stat info
                    {};
                    const size_t found = firstDirectory(paths, info);
                    if (found == paths.size())
                        continue;
                    const std::string& installed = paths[found];
                    const std::string version = versionFrom(paths, found);
                    setInstalledInfo(product, id, versionCompare(entry.Version, version) > 0, version, installed,
                                     entry.Package);
                    status.put(entry.Package, installed, version, &info);
                }
            }
        }
    }
    if (status.changed())
        status.write(getLocalJsonPath());
    if (cancelQuery.load()) {
        cancelQuery.exchange(false);
        return 2;
    }
    return 0;
}

// Turns the listed file names into full paths under the root for the package's format and the
// chosen destination platform. An unknown format or an empty root gives no paths, which callers
// treat as not installed.
std::vector<std::string> WebInstallerData::getInstalledPaths(const std::string& key, const FileInfoEntry& entry) const
{
    std::vector<std::string> paths;
    const auto known = PackageFormat::fromStringMap.find(key);
    if (known == PackageFormat::fromStringMap.end())
        return paths;
    const auto type = PackageFormat::packageFormatToFormatType.find(known->second);
    if (type == PackageFormat::packageFormatToFormatType.end())
        return paths;
    const std::string root = KQWIDataHelper::getRootPath(type->second, destinationPlatform, entry.Package);
    // With an empty root, joinPath would turn "Kit" into "/Kit" and the search would look at the
    // top of the disk.
    if (root.empty())
        return paths;
    for (const std::string& name : entry.Filenames)
        paths.push_back(joinPath(root, name));
    return paths;
}

std::string WebInstallerData::isInstalled(const std::vector<std::string>& paths)
{
    struct stat info
    {};
    const size_t found = firstDirectory(paths, info);
    return found < paths.size() ? paths[found] : std::string();
}

std::string WebInstallerData::getInstalledVersion(const std::vector<std::string>& paths)
{
    struct stat info
    {};
    return versionFrom(paths, firstDirectory(paths, info));
}

// Enters the format id and overwrites an earlier result for it, so running a scan again refreshes
// the product instead of adding to it.
void WebInstallerData::setInstalledInfo(Product& product, int id, bool updateAvailable, const std::string& version,
                                        const std::string& installedPath, const std::string& packageName)
{
    product.installedPackageFormats.insert(id);
    InstalledInfo& info = product.installed[id];
    info.updateAvailable = updateAvailable;
    info.installedVersion = version;
    info.installedPath = installedPath;
    info.packageName = packageName;
}

// Always gives at least one piece, and keeps empty ones: "" gives one empty piece, "1.2." gives
// "1", "2" and "".
std::vector<std::string> WebInstallerData::split(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        if (dot == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Returns 1, 0 or -1 as the first version is above, equal to or below the second; the first
// differing piece from the left decides.
int WebInstallerData::versionCompare(const std::string& a, const std::string& b)
{
    const std::vector<std::string> first = split(a);
    const std::vector<std::string> second = split(b);
    const size_t count = std::max(first.size(), second.size());
    for (size_t i = 0; i < count; ++i) {
        // The shorter version is filled up with "0", so "1.2" equals "1.2.0" and is below "1.2.1".
        const int order = compareVersionPieces(i < first.size() ? first[i] : "0", i < second.size() ? second[i] : "0");
        if (order != 0)
            return order;
    }
    return 0;
}

// Repeats the scan's steps for one package name, in each product that lists its base name, without
// touching progress or the cancel flag.
void WebInstallerData::updateVersion(const std::string& packageName)
{
    const std::string baseName = getPackageBaseName(packageName);
    for (Product& product : products) {
        if (product.downloadLocation == nullptr)
            continue;
        const int32_t g = product.downloadLocation->id;
        // Here the id indexes the lists directly, so it has to be checked for range first.
        if (g < 0 || static_cast<size_t>(g) >= fileInfoMaps.size() || !listsBaseName(product, baseName))
            continue;
        const FileInfoMap& list = fileInfoMaps[static_cast<size_t>(g)];
        const auto group = list.find(baseName);
        if (group == list.end())
            continue;
        const auto found = group->second.find(packageName);
        if (found == group->second.end())
            continue;
        const FileInfoEntry& entry = found->second;
        const std::string key = getPackageFormatKey(packageName);
        if (key.empty())
            continue;
        const std::vector<std::string> paths = getInstalledPaths(key, entry);
        if (paths.empty())
            continue;
        const std::string installed = isInstalled(paths);
        if (installed.empty())
            continue;
        const std::string version = getInstalledVersion(paths);
        setInstalledInfo(product, packageFormatId(key), versionCompare(entry.Version, version) > 0, version, installed,
                         packageName);
        // Reads and rewrites the whole status file for each matching product.
        saveInstalledStatus(entry, installed, version);
    }
}

bool WebInstallerData::getMD5(const std::string& path, std::string& digest)
{
    KQData file;
    if (!file.read(path.c_str(), 0) || file.getSize() == 0)
        return false;
    KQCrypto::md5Context context;
    KQCrypto::md5(file.getPtr(), file.getSize(), &context);
    digest = KQCrypto::encodeHex(context.digest, sizeof context.digest);
    return true;
}

std::string WebInstallerData::wordWrap(const std::string& text, int width)
{
    return KQWIDataHelper::wordWrap(text, width);
}

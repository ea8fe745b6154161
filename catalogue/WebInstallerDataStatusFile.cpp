// The installed-status file "InstalledProducts.json": one record per installed package.
#include "catalogue/WebInstallerData.h"

#include "catalogue/InstalledStatusDocumentInternal.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;

// Reads the installed-status JSON, replaces or adds one record per package, writes it back, and
// fills the products from it on loading. The document is held together with a table of pointers
// from package name to replaceable record; a put relies on that table, which must be rebuilt
// whenever the array's items move in memory. Callers read first, then put, then write. Items
// without the full set of typed members stay in the document but are not replaced. Loading asks
// less of a record than saving does, and does not look at the bundles on disk.
bool isCount(const json& value)
{
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
}

// Looks the name up before testing its type, so a missing member is simply false. `test` is one of
// json's own type checks, such as is_string.
bool isMember(const json& object, const char* name, bool (json::*test)() const noexcept)
{
    const auto found = object.find(name);
    return found != object.end() && ((*found).*test)();
}

// All five members with their types: the only kind of item a save replaces.
bool isReplaceableRecord(const json& item)
{
    if (!item.is_object())
        return false;
    const auto size = item.find("Size");
    const auto modified = item.find("LastModified");
    // isCount has to accept both kinds of number: the parser stores 12 as unsigned, while
    // makeRecord stores LastModified as a signed integer.
    return isMember(item, "Package", &json::is_string) && isMember(item, "Version", &json::is_string)
           && isMember(item, "Filename", &json::is_string) && size != item.end() && isCount(*size)
           && modified != item.end() && isCount(*modified);
}

// A file of one small record per installed package never comes near this.
constexpr uint64_t largestStatusFile = uint64_t(16) << 20;

// The text of the regular file at `path` when it holds at most largestStatusFile bytes. Anything
// else there (a pipe, a folder, a device) is neither read nor waited on.
bool readStatusText(const std::string& path, std::string& text)
{
    uint64_t size = 0;
    const int fd = KQData::openRegularFile(path.c_str(), size);
    if (fd < 0)
        return false;
    KQData bytes;
    const bool read = size > 0 && size <= largestStatusFile && bytes.readFrom(fd, size, 0);
    close(fd);
    if (read)
        text.assign(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getSize()));
    return read;
}

// The first JSON value of the file; whatever follows it is ignored. False when the file cannot be
// read or does not begin with a value.
bool readDocument(const std::string& path, json& document)
{
    std::string text;
    if (!readStatusText(path, text))
        return false;
    // A file that is one value and nothing more, as this program writes it, is parsed straight
    // from memory; only one with text after its value goes the slower way of a stream, which
    // stops behind the first value.
    document = json::parse(text, nullptr, false);
    if (!document.is_discarded())
        return true;
    try {
        std::istringstream stream(std::move(text));
        stream >> document;
    } catch (const json::exception&) {
        document = nullptr;
        return false;
    }
    return true;
}

json makeRecord(const std::string& package, const std::string& installedPath, const std::string& version,
                const struct stat* known)
{
    struct stat info
    {};
    if (known != nullptr)
        info = *known;
    const bool found = known != nullptr || stat(installedPath.c_str(), &info) == 0;
    json record = json::object();
    record["Filename"] = installedPath;
    record["LastModified"] = found ? static_cast<int64_t>(info.st_mtim.tv_sec) : int64_t{0};
    record["Package"] = package;
    record["Size"] = found ? static_cast<uint64_t>(info.st_size) : uint64_t{0};
    record["Version"] = version;
    return record;
}

} // namespace

void InstalledStatusDocument::read(const std::string& path)
{
    // When the file cannot be opened, readDocument returns without touching the document, so an
    // earlier content has to be cleared here.
    if (!readDocument(path, document))
        document = nullptr;
    index();
}

// Rebuilds the table from nothing. Its pointers lead into the document, so it must run again after
// anything that moves the items.
void InstalledStatusDocument::index()
{
    replaceable.clear();
    forEachItem(document, [this](json& item) {
        if (isReplaceableRecord(item))
            replaceable.emplace(item["Package"].get<std::string>(), &item);
        return false;
    });
}

void InstalledStatusDocument::put(const std::string& package, const std::string& installedPath,
                                  const std::string& version, const struct stat* known)
{
    json record = makeRecord(package, installedPath, version, known);
    const auto found = replaceable.find(package);
    if (found != replaceable.end()) {
        // The same record again changes nothing: a scan that finds what the file says leaves
        // the file alone.
        if (*found->second != record) {
            *found->second = std::move(record);
            modified = true;
        }
        return;
    }
    modified = true;
    if (document.is_null())
        document = json::array();
    if (!document.is_array()) {
        json wrapped = json::array();
        wrapped.push_back(std::move(document));
        document = std::move(wrapped);
        // The old value is an item of its own from now on, found by the next put.
        index();
    }
    json::array_t& items = document.get_ref<json::array_t&>();
    const bool moves = items.size() == items.capacity();
    items.push_back(std::move(record));
    if (moves)
        index();
    else
        replaceable.emplace(package, &items.back());
}

bool InstalledStatusDocument::write(const std::string& path) const
{
    std::string text;
    try {
        // Texts that are not UTF-8 (a bundle path is whatever bytes the file system holds) are
        // written with replacement characters rather than failing the whole file.
        text = document.dump(4, ' ', false, json::error_handler_t::replace);
    } catch (const json::exception&) {
        return false;
    }
    return kq_replacefile(path, text.data(), text.size(), 0644);
}

// With HOME set to "/Users/me" or "/Users/me/" the result is the same, since a slash is added only
// where one is missing.
std::string WebInstallerData::getLocalJsonPath()
{
    const char* home = std::getenv("HOME");
    // Without HOME, the per-user data folder of the password database's home stands in.
    if (home == nullptr || *home == '\0')
        return KQWIDataHelper::getDataCachePath() + "InstalledProducts.json";
    std::string path = home;
    for (const char* part : {"Library", "Application Support", "Orvanta Kitloom", "InstalledProducts.json"}) {
        if (path.back() != '/')
            path += "/";
        path += part;
    }
    return path;
}

// A full read, put and write for one record; a missing file starts as an empty document. The scan
// does not use it per finding, to avoid that repeated work.
void WebInstallerData::saveInstalledStatus(const FileInfoEntry& entry, const std::string& installedPath,
                                           const std::string& version)
{
    InstalledStatusDocument status;
    status.read(getLocalJsonPath());
    status.put(entry.Package, installedPath, version);
    status.write(getLocalJsonPath());
}

void WebInstallerData::loadUpdatedPackages()
{
    json document;
    if (!readDocument(getLocalJsonPath(), document) || products.empty())
        return;
    progressMutex.lock();
    const float start = progress;
    progressMutex.unlock();
    if (fileInfoMaps.empty())
        return;
    const float step = (0.85f - start) / static_cast<float>(products.size() * fileInfoMaps.size());

    // The first item per package with a string "Package" and a string "Version".
    std::unordered_map<std::string, const json*> records;
    InstalledStatusDocument::forEachItem(document, [&records](json& item) {
        if (item.is_object() && isMember(item, "Package", &json::is_string)
            && isMember(item, "Version", &json::is_string))
            records.emplace(item["Package"].get<std::string>(), &item);
        return false;
    });

    for (size_t g = 0; g < fileInfoMaps.size(); ++g) {
        const FileInfoMap& list = fileInfoMaps[g];
        for (Product& product : products) {
            progressMutex.lock();
            progress += step;
            progressMutex.unlock();
            if (product.downloadLocation == nullptr || product.downloadLocation->id != static_cast<int32_t>(g))
                continue;
            for (const std::string& baseName : product.packageBaseNames) {
                const auto group = list.find(baseName);
                if (group == list.end())
                    continue;
                for (const auto& [packageName, entry] : group->second) {
                    const std::string key = getPackageFormatKey(entry.Package);
                    const auto known = PackageFormat::fromStringMap.find(key);
                    addPackageFormat(product, known != PackageFormat::fromStringMap.end() ? known->second : 0);
                    if (known == PackageFormat::fromStringMap.end())
                        continue;
                    const int id = known->second;
                    const auto platform = PackageFormat::packageFormatToPlatform.find(id);
                    if (entry.Filenames.empty() || platform == PackageFormat::packageFormatToPlatform.end()
                        || platform->second != 0)
                        continue;
                    const auto record = records.find(entry.Package);
                    if (record == records.end())
                        continue;
                    const json& item = *record->second;
                    const auto filename = item.find("Filename");
                    if (filename == item.end() || !filename->is_string())
                        continue;
                    const std::string version = item.find("Version")->get<std::string>();
                    setInstalledInfo(product, id, versionCompare(entry.Version, version) > 0, version,
                                     filename->get<std::string>(), entry.Package);
                }
            }
        }
    }
}

#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

#include <sys/stat.h>

// The installed-status file in memory: read once, changed record by record, written once.
// A record is replaced only where an item of the document has all five members with their
// types; otherwise it is appended, turning the document into an array first.
class InstalledStatusDocument
{
public:
    // An unreadable or malformed file leaves the document empty, to be started anew.
    void read(const std::string& path);
    // Replaces or appends the record of `package`, taking size and time from `installedPath`, or
    // from what stat said of it when `known` is given.
    void put(const std::string& package, const std::string& installedPath, const std::string& version,
             const struct stat* known = nullptr);
    // Some record was appended or differs from the one it replaced.
    bool changed() const { return modified; }
    // Writes beside `path` and renames over it, so a failed write keeps the previous file.
    // False when nothing could be written.
    bool write(const std::string& path) const;

    // Walks the items of `document` (array elements, object member values, or the value itself)
    // until `visit` returns true.
    template <typename Visit>
    static void forEachItem(nlohmann::json& document, Visit visit)
    {
        if (document.is_array() || document.is_object()) {
            for (nlohmann::json& item : document) {
                if (visit(item))
                    return;
            }
            return;
        }
        visit(document);
    }

private:
    void index();

    nlohmann::json document;
    // Package name -> the first replaceable item of that package.
    std::unordered_map<std::string, nlohmann::json*> replaceable;
    bool modified = false;
};

#pragma once

#include <string>
#include <vector>

// One account of the sample catalogue. The password is kept as SHA-256(salt + password) only.
struct CatalogueAccount
{
    std::string email;
    std::string salt;
    std::string passwordDigest; // 64 lower-case hexadecimal digits
    // Update announced to this account: "none", "optional", "mandatory", or empty for the
    // catalogue's default.
    std::string update;
    // "catalogue" (the default) or "incomplete" (a reply that lacks its vendor list).
    std::string reply;
    // When not empty, the account is refused with this message.
    std::string error;
};

struct CatalogueLocation
{
    int id = -1;
    std::string name;
    // Empty: the host the client asked for (its Host header).
    std::string host;
    std::string folder;
};

struct CatalogueProduct
{
    int id = -1;
    std::string name;
    std::vector<std::string> aliases;
    std::string description;
    std::string imageUrl;
    std::string imageHash;
    bool hidden = false;
    bool published = true;
    int vendorId = -1;
    std::vector<int> formatIds;
};

struct CatalogueBundle
{
    int id = -1;
    std::string name;
    std::string alias;
    std::string description;
    std::string image;
    bool hidden = false;
    bool published = true;
    int vendorId = -1;
    std::vector<int> productIds;
};

struct CatalogueVendor
{
    int id = -1;
    std::string name;
};

struct CatalogueFormat
{
    int id = -1;
    std::string name;
    std::string alias;
};

struct CataloguePage
{
    std::string path;
    std::string title;
    std::string body; // HTML of the page's body, trusted: it comes from the catalogue folder
};

// The sample catalogue as read from "catalogue.json" of a catalogue folder; the files it
// serves (file lists, packages, images) lie below "files" of the same folder. The JSON object:
//   "update"      {"default": "none"|"optional"|"mandatory", "number": version, "build": build}
//   "defaultHost" host for locations without one when the request's Host header is unusable
//   "messages"    {"wrongPassword": text, "noCredentials": text}
//   "accounts"    [{"email", "salt", "passwordSha256", "update"?, "reply"?, "error"?}]
//   "locations"   [{"id", "name", "host"?, "folder"}]
//   "products"    [{"id", "name", "aliases", "description", "imageUrl", "imageHash", "hidden",
//                   "published", "vendorId", "formatIds"}]
//   "bundles"     [{"id", "name", "alias", "description", "image", "hidden", "published",
//                   "vendorId", "productIds"}]
//   "vendors"     [{"id", "name"}]; "formats" [{"id", "name", "alias"}]
//   "pages"       [{"path", "title", "body"}]
class CatalogueConfig
{
public:
    // False with `error` set when the file is missing, is no JSON, or lacks a part.
    bool load(const std::string& folder, std::string& error);

    // The account whose e-mail address (compared without letter case) and password match;
    // null otherwise. Every account's digest is computed and compared in constant time, so the
    // answer's timing does not tell whether the address exists.
    const CatalogueAccount* signIn(const std::string& email, const std::string& password) const;

    // SHA-256 of salt + password in lower-case hexadecimal.
    static std::string passwordDigest(const std::string& salt, const std::string& password);

    std::string filesFolder;
    std::string defaultUpdate = "none";
    std::string updateNumber;
    std::string updateBuild;
    std::string defaultHost = "localhost";
    std::string wrongPasswordMessage;
    std::string noCredentialsMessage;
    std::vector<CatalogueAccount> accounts;
    std::vector<CatalogueLocation> locations;
    std::vector<CatalogueProduct> products;
    std::vector<CatalogueBundle> bundles;
    std::vector<CatalogueVendor> vendors;
    std::vector<CatalogueFormat> formats;
    std::vector<CataloguePage> pages;
};

#include "tools/samplecatalogue/SampleCatalogue.h"

#include "tools/samplecatalogue/SampleImage.h"
#include "tools/samplecatalogue/SamplePlugin.h"
#include "tools/samplecatalogue/SampleProducts.h"
#include "webservice/CatalogueConfig.h"
#include "webservice/XMLText.h"
#include "base/KQCrypto.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// The version and build go into both the application package and the catalogue's update entry, so
// the two agree.
constexpr const char* updateVersion = "1.5.0";
constexpr const char* updateBuild = "24101";
constexpr const char* updatePackageName = "ov-kitloom.custom.mac.ovpackage";

struct Location
{
    int id;
    const char* name;
    const char* folder; // below files/, also the URL path
};

// A product's location number is used as a position in this table and in Writer::lists, so each id
// has to equal its position. The last entry is special: its file list has another shape, and its
// folder also receives the update package.
const Location locations[] = {
    {0, "Release", "/downloads/release/"},
    {1, "Beta", "/downloads/beta/"},
    {2, "Legacy", "/downloads/legacy/"},
};
// This sizes Writer::lists and marks the last location, so it must change together with the table.
constexpr int locationCount = 3;
constexpr int betaLocation = 1;

// One package of a product: its key (format and platform token) and what it installs.
struct PackageKind
{
    std::string key;
    int location;
    int platform;
    std::string extension;
};

std::vector<PackageKind> packageKinds(const SampleProduct& product)
{
    const std::string mac = product.macToken;
    std::vector<PackageKind> kinds;
    auto addNative = [&](const std::string& token, int location, const std::string& extension, const char* win32) {
        kinds.push_back({token + "." + mac, location, 0, extension});
        kinds.push_back({token + ".win64", location, 2, extension});
        if (product.win32)
            kinds.push_back({token + "." + win32, location, 3, extension});
    };
    if (product.formats & sampleAU)
        kinds.push_back({"au." + mac, 1, 0, ".component"});
    if (product.formats & sampleVST2)
        addNative("vst2", 3, ".vst", "win32");
    if (product.formats & sampleVST3)
        addNative("vst3", 4, ".vst3", "win32");
    if (product.formats & sampleAAX)
        addNative((product.formats & sampleAAXDSP) ? "aaxdsp" : "aaxnative", 2, ".aaxplugin", "win");
    if (product.formats & sampleVenue)
        kinds.push_back({"aaxdsp.win", 2, 4, ".aaxplugin"});
    if (product.formats & sampleNetDSP) {
        kinds.push_back({"kq.mac", 5, 0, ".bundle"});
        kinds.push_back({"kq.win", 5, 1, ".bundle"});
    }
    return kinds;
}

std::vector<int> formatIds(const SampleProduct& product)
{
    const std::pair<unsigned, int> ids[] = {{sampleAU, 1},  {sampleVST2, 2},   {sampleVST3, 3},  {sampleRTAS, 4},
                                            {sampleAAX, 7}, {sampleAAXDSP, 8}, {sampleVenue, 9}, {sampleNetDSP, 10}};
    std::vector<int> list;
    for (const auto& [bit, id] : ids) {
        if (product.formats & bit)
            list.push_back(id);
    }
    return list;
}

// Replaces an existing file, but does not make folders; run() has created them before the first
// call.
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out errors still hidden in the buffer, and the same test catches a file that
    // could not be opened.
    if (!file.flush()) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::string md5Hex(const std::vector<uint8_t>& bytes)
{
    KQCrypto::md5Context context;
    KQCrypto::md5(bytes.data(), bytes.size(), &context);
    return KQCrypto::encodeHex(context.digest, sizeof context.digest);
}

class Writer
{
public:
    Writer(const std::string& folder, SampleCatalogue::Sizes sizes)
        : root(folder)
        , files(std::filesystem::path(folder) / "files")
        , sizes(sizes)
    {}

    bool run(std::string& error);

    SampleCatalogue::Written written;

private:
    bool addPackage(int location, const std::string& name, const std::vector<uint8_t>& bytes,
                    const std::vector<std::string>& filenames, const std::string& version, std::string& error);
    bool writePackages(std::string& error);
    bool writeImages(std::string& error);
    bool writeFileLists(std::string& error);
    json catalogue() const;
    size_t impulseBytes(double mebibytes) const;

    std::filesystem::path root;
    std::filesystem::path files;
    SampleCatalogue::Sizes sizes;
    std::vector<json> lists = std::vector<json>(locationCount, json::array());
    // Digest of each product's image by product id.
    std::vector<std::pair<int, std::string>> imageHashes;
    // Path of each bundle's picture by bundle id, relative to files/.
    std::vector<std::pair<int, std::string>> bundleImages;
};

bool Writer::addPackage(int location, const std::string& name, const std::vector<uint8_t>& bytes,
                        const std::vector<std::string>& filenames, const std::string& version, std::string& error)
{
    if (bytes.empty())
        return false;
    if (!writeBytes(files / std::string(locations[location].folder).substr(1) / name, bytes, error))
        return false;
    json entry = {{"Package", name}, {"Size", bytes.size()}, {"Notes", "Sample package"}};
    if (!filenames.empty())
        entry["Filenames"] = filenames;
    if (!version.empty())
        entry["Version"] = version;
    lists[static_cast<size_t>(location)].push_back(entry);
    ++written.packages;
    written.bytes += bytes.size();
    return true;
}

size_t Writer::impulseBytes(double mebibytes) const
{
    if (sizes == SampleCatalogue::Sizes::small)
        return 0;
    return static_cast<size_t>(mebibytes * 1024 * 1024);
}

bool Writer::writePackages(std::string& error)
{
    for (const SampleProduct& product : SampleProducts::products()) {
        if (product.location < 0)
            continue;
        const size_t impulse = impulseBytes(product.impulseMiB);
        for (const std::string& alias : product.aliases) {
            for (const PackageKind& kind : packageKinds(product)) {
                const std::string bundle = alias + kind.extension;
                const std::string name = alias + "." + kind.key + ".ovpackage";
                const bool beta = !product.betaVersion.empty() && kind.key.rfind("vst3.", 0) == 0;
                if (!addPackage(product.location, name,
                                SamplePlugin::plugin(bundle, product.name, product.version, kind.location,
                                                     kind.platform, impulse, error),
                                {bundle}, product.version, error))
                    return false;
                if (beta
                    && !addPackage(betaLocation, name,
                                   SamplePlugin::plugin(bundle, product.name, product.betaVersion, kind.location,
                                                        kind.platform, impulse, error),
                                   {bundle}, product.betaVersion, error))
                    return false;
            }
            if (product.extras
                && (!addPackage(product.location, alias + ".custom.mac.ovpackage",
                                SamplePlugin::customFiles(alias, error), {alias + " Presets"}, product.version, error)
                    || !addPackage(product.location, alias + "_manual.doc.ovpackage",
                                   SamplePlugin::manual(alias, error), {}, product.version, error)))
                return false;
        }
    }
    // The NetDSP host shell, fetched from the first location whenever NetDSP is ticked.
    for (const auto& [token, platform] : {std::pair<std::string, int>{"mac", 0}, {"win", 1}}) {
        const std::string bundle = "ovshell-ndapi.netrack.bundle";
        if (!addPackage(0, "ovshell-ndapi.netrack." + token + ".ovpackage",
                        SamplePlugin::plugin(bundle, "OVShell", "11.2.0", 5, platform, impulseBytes(2), error),
                        {bundle}, "11.2.0", error))
            return false;
    }
    const std::vector<uint8_t> update = SamplePlugin::application(updateVersion, updateBuild, error);
    if (update.empty())
        return false;
    return writeBytes(files / std::string(locations[locationCount - 1].folder).substr(1) / updatePackageName, update,
                      error);
}

// A 32-bit FNV-1a hash of the name, with the salt mixed into its start value so that one name can
// have several colours. It depends on nothing else, so pictures come out the same on each run.
// Overflow is intended and well defined for unsigned numbers.
uint32_t colourOf(const std::string& name, uint32_t salt)
{
    uint32_t hash = 2166136261u ^ salt;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    // The mask limits each of the three bytes to 0x7f, and adding 0x20 gives 0x20 to 0x9f, so no
    // byte carries into its neighbour.
    return (hash & 0x7f7f7f) + 0x202020;
}

bool Writer::writeImages(std::string& error)
{
    for (const SampleProduct& product : SampleProducts::products()) {
        if (product.image.empty())
            continue;
        SampleImage image(160, 100);
        image.fillGradient(colourOf(product.name, 1), colourOf(product.name, 2));
        image.fillCircle(40 + product.id * 7 % 80, 50, 22, 0xf0f0f0);
        for (int bar = 0; bar < 5; ++bar)
            image.fillRect(100 + bar * 10, 80 - (product.id * (bar + 3)) % 50, 6, 20 + (product.id * (bar + 3)) % 50,
                           colourOf(product.name, 3 + static_cast<uint32_t>(bar)));
        const std::vector<uint8_t> png = image.encodePNG();
        if (!writeBytes(files / product.image.substr(1), png, error))
            return false;
        imageHashes.emplace_back(product.id, product.nullHash ? "NULL" : md5Hex(png));
    }
    for (const SampleBundleSpec& bundle : SampleProducts::bundles()) {
        SampleImage image(200, 80);
        image.fillGradient(colourOf(bundle.name, 1), 0x202020);
        for (size_t i = 0; i < bundle.productIds.size(); ++i)
            image.fillCircle(24 + static_cast<int>(i) * 30, 40, 12,
                             colourOf(bundle.name, 5 + static_cast<uint32_t>(i)));
        const std::string path = "images/bundle_" + bundle.alias + ".png";
        if (!writeBytes(files / path, image.encodePNG(), error))
            return false;
        bundleImages.emplace_back(bundle.id, path);
    }
    return true;
}

bool Writer::writeFileLists(std::string& error)
{
    for (int i = 0; i < locationCount; ++i) {
        json list = lists[static_cast<size_t>(i)];
        // The legacy server publishes its list as an object keyed by package name.
        if (i == locationCount - 1) {
            json byName = json::object();
            // A package name that occurs twice keeps only its later entry here, while the array
            // form would keep both.
            for (const json& entry : list)
                byName[entry.at("Package").get<std::string>()] = entry;
            list = byName;
        }
        const std::string text = list.dump(2);
        if (!writeBytes(files / std::string(locations[i].folder).substr(1) / "fileinfo.json",
                        std::vector<uint8_t>(text.begin(), text.end()), error))
            return false;
    }
    return true;
}

json accounts()
{
    // An empty update or error means that the account has no such setting, and the field is then
    // left out of the catalogue.
    struct Account
    {
        const char* email;
        const char* password;
        const char* update;
        const char* reply;
        const char* error;
    };
    // The second account has a space in its e-mail address and several characters in its password
    // that form encoding must escape.
    const Account list[] = {
        {SampleCatalogue::demoEmail, SampleCatalogue::demoPassword, "", "catalogue", ""},
        {"tester one@kitloom.test", "p&ss=w0rd +%", "", "catalogue", ""},
        {"optional-update@kitloom.test", SampleCatalogue::demoPassword, "optional", "catalogue", ""},
        {"mandatory-update@kitloom.test", SampleCatalogue::demoPassword, "mandatory", "catalogue", ""},
        {"no-update@kitloom.test", SampleCatalogue::demoPassword, "none", "catalogue", ""},
        {"incomplete@kitloom.test", SampleCatalogue::demoPassword, "none", "incomplete", ""},
        {"locked@kitloom.test", SampleCatalogue::demoPassword, "", "catalogue",
         "This account is locked. Please contact the Orvanta support team."},
    };
    json out = json::array();
    for (const Account& account : list) {
        // The salt is derived from the address, so the output is repeatable, yet accounts that
        // share a password still get different digests. The catalogue holds only the salt and the
        // digest, not the password.
        const std::string salt = CatalogueConfig::passwordDigest("salt:", account.email).substr(0, 16);
        json item = {{"email", account.email},
                     {"salt", salt},
                     {"passwordSha256", CatalogueConfig::passwordDigest(salt, account.password)},
                     {"reply", account.reply}};
        if (*account.update)
            item["update"] = account.update;
        if (*account.error)
            item["error"] = account.error;
        out.push_back(item);
    }
    return out;
}

json pages()
{
    json out = json::array();
    auto page = [&out](const std::string& path, const std::string& title, const std::string& body) {
        out.push_back({{"path", path}, {"title", title}, {"body", body}});
    };
    page("/", "Orvanta",
         "<p>Audio plug-ins. <a href=\"#subscribe-newsletter\">Subscribe to the newsletter</a>.</p>"
         "<p id=\"subscribe-newsletter\">Newsletter: enter your e-mail address.</p>");
    page("/register", "Register for a Free Account",
         "<p>Accounts are free. This sample service registers no new ones; sign in with the demo account.</p>");
    page("/forgotpassword", "Forgot Password?",
         "<p>Enter your e-mail address and we will send you a link to reset your password.</p>");
    page("/en/support.html", "Support", "<p>Questions about your plug-ins? Write to our support team.</p>");
    page("/en/myplugins.html", "My Account", "<p>Your plug-ins and licences.</p>");
    page("/en/kitloom.html", "Orvanta Kitloom",
         "<p id=\"downloads\">Downloads: Orvanta Kitloom " + std::string(updateVersion) + " for macOS.</p>");
    for (const SampleProduct& product : SampleProducts::products()) {
        page("/en/products/" + product.aliases.front() + ".html", product.name,
             "<p>" + xmlEscaped(product.name) + "</p>");
    }
    return out;
}

json Writer::catalogue() const
{
    json out;
    out["update"] = {{"default", "none"}, {"number", updateVersion}, {"build", updateBuild}};
    out["defaultHost"] = "localhost";
    out["messages"] = {{"wrongPassword", "Wrong e-mail address or password. Please check both and try again."},
                       {"noCredentials", "Please sign in with your e-mail address and password."}};
    out["accounts"] = accounts();
    out["locations"] = json::array();
    for (const Location& location : locations)
        out["locations"].push_back(
            {{"id", location.id}, {"name", location.name}, {"host", ""}, {"folder", location.folder}});
    out["products"] = json::array();
    for (const SampleProduct& product : SampleProducts::products()) {
        std::string hash;
        for (const auto& [id, digest] : imageHashes) {
            if (id == product.id)
                hash = digest;
        }
        out["products"].push_back({{"id", product.id},
                                   {"name", product.name},
                                   {"aliases", product.aliases},
                                   {"description", product.description},
                                   {"imageUrl", product.image},
                                   {"imageHash", hash},
                                   {"hidden", product.hidden},
                                   {"published", product.published},
                                   {"vendorId", product.vendorId},
                                   {"formatIds", formatIds(product)}});
    }
    out["bundles"] = json::array();
    for (const SampleBundleSpec& bundle : SampleProducts::bundles()) {
        std::string image;
        for (const auto& [id, path] : bundleImages) {
            if (id == bundle.id)
                image = path;
        }
        out["bundles"].push_back({{"id", bundle.id},
                                  {"name", bundle.name},
                                  {"alias", bundle.alias},
                                  {"description", "All plug-ins of " + bundle.name},
                                  {"image", image},
                                  {"hidden", false},
                                  {"published", true},
                                  {"vendorId", bundle.vendorId},
                                  {"productIds", bundle.productIds}});
    }
    out["vendors"] = json::array();
    for (const SampleNamed& vendor : SampleProducts::vendors())
        out["vendors"].push_back({{"id", vendor.id}, {"name", vendor.name}});
    out["formats"] = json::array();
    const std::tuple<int, const char*, const char*> formats[] = {{1, "AU", "au"},
                                                                 {2, "VST", "vst2"},
                                                                 {3, "VST3", "vst3"},
                                                                 {7, "AAX Native", "aaxnative"},
                                                                 {8, "AAX DSP", "aaxdsp"},
                                                                 {9, "Venue", "venueaax"},
                                                                 {10, "NetDSP", "netdsp"},
                                                                 {4, "RTAS", "rtas"},
                                                                 {5, "AudioSuite", "audiosuite"}};
    for (const auto& [id, name, alias] : formats)
        out["formats"].push_back({{"id", id}, {"name", name}, {"alias", alias}});
    out["pages"] = pages();
    return out;
}

bool Writer::run(std::string& error)
{
    std::error_code failure;
    // Old output is removed first so that packages and pictures of products since dropped from the
    // tables do not linger. Only files/ is cleared; whatever else lies in the root folder stays.
    std::filesystem::remove_all(files, failure);
    for (const Location& location : locations)
        std::filesystem::create_directories(files / std::string(location.folder).substr(1), failure);
    std::filesystem::create_directories(files / "images", failure);
    if (failure) {
        error = "cannot make the folders below " + files.string() + ": " + failure.message();
        return false;
    }
    // The order is needed: the file lists are complete only after all packages, and a failed step
    // skips the rest.
    if (!writePackages(error) || !writeImages(error) || !writeFileLists(error))
        return false;
    // The catalogue comes last because it reads the digests and paths gathered by writeImages.
    // After an earlier failure this file is left as it was.
    const std::string text = catalogue().dump(2) + "\n";
    return writeBytes(root / "catalogue.json", std::vector<uint8_t>(text.begin(), text.end()), error);
}

} // namespace

bool SampleCatalogue::write(const std::string& folder, Sizes sizes, Written& written, std::string& error)
{
    Writer writer(folder, sizes);
    const bool ok = writer.run(error);
    written = writer.written;
    return ok;
}

// fuzz_seeds FOLDER: writes the fuzz targets' first inputs, one folder each, from real inputs:
//   catalogue_reply/   the sample catalogue's replies as the stand-in service sends them
//   file_list/         the sample catalogue's file lists
//   settings_file/     a settings file as the application writes it, deciphered
//   installed_status/  status files as the application writes them
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQCrypto.h"
#include "base/KQWIDataHelper.h"
#include "tests/fuzz/FuzzSandbox.h"
#include "tests/fuzz/StatusCatalogue.h"
#include "tools/samplecatalogue/SampleCatalogue.h"
#include "webservice/CatalogueConfig.h"
#include "webservice/CatalogueReply.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A key of this program's own: the settings seed is the text the file holds deciphered.
const uint8_t settingsKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// A file that cannot be opened gives an empty string, not an error, so writeSettings and
// writeStatus test for empty text.
std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The error from making the folders can be ignored because a missing folder also makes the open
// fail. The stream then stays in its failed state, and the result after the flush covers that as
// well as a write that did not go through.
bool writeText(const fs::path& path, const std::string& text)
{
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file.flush());
}

// The chain stops at the first file that cannot be written. All five replies carry the same
// signature and differ in the update mode, the host, the completeness flag or, for the last, in
// being an error message.
bool writeReplies(const CatalogueConfig& config, const fs::path& folder)
{
    const std::string signature = CatalogueConfig::passwordDigest("", "email=demo&password=demo");
    return writeText(folder / "catalogue", CatalogueReply::catalogue(config, "localhost:8443", "none", true, signature))
           && writeText(folder / "optional-update",
                        CatalogueReply::catalogue(config, "localhost:8443", "optional", true, signature))
           && writeText(folder / "mandatory-update",
                        CatalogueReply::catalogue(config, "", "mandatory", true, signature))
           && writeText(folder / "incomplete",
                        CatalogueReply::catalogue(config, "localhost:8443", "none", false, signature))
           && writeText(folder / "error", CatalogueReply::error(config.wrongPasswordMessage, signature));
}

// Every location's list; the lists read back go to `lists`.
bool writeFileLists(const CatalogueConfig& config, const fs::path& folder, std::vector<FileInfoMap>& lists)
{
    for (const CatalogueLocation& location : config.locations) {
        // The three parts are joined without separators, so the folder strings have to bring their
        // own slashes. The seed is the text as read; parsing it first shows that the target will
        // get past readFileList with it.
        const std::string text = readText(config.filesFolder + location.folder + "fileinfo.json");
        FileInfoMap list;
        if (!WebInstallerData::readFileList(text.data(), text.size(), list)
            || !writeText(folder / (location.name + ".json"), text))
            return false;
        lists.push_back(list);
    }
    return true;
}

// Relies on main having put settingsKey into the environment: the export enciphers under that key,
// and the same bytes decipher the file here.
bool writeSettings(const fs::path& folder)
{
    UserData& user = UserData::instance();
    user.username = SampleCatalogue::demoEmail;
    user.pass = SampleCatalogue::demoPassword;
    user.vstpath = "C:\\Program Files\\VSTPlugins";
    user.vst32path = "C:\\Program Files (x86)\\VSTPlugins";
    user.agreement = true;
    user.savePass = true;
    user.stayLoggedIn = true;
    user.installationType = 1;
    user.platform = 2;
    user.filterBy = 0x15;
    WebInstallerData data(nullptr, nullptr);
    if (!data.exportUserdata())
        return false;
    std::string text = readText(KQWIDataHelper::getUserXMLFilename());
    KQCrypto::rc4(settingsKey, sizeof settingsKey, reinterpret_cast<uint8_t*>(text.data()), text.size());
    // An export can return true without having written a file. The text is then empty, and this
    // check turns that into a failure.
    return !text.empty() && writeText(folder / "ov.info", text);
}

// The status file after installing every package of the lists, one save each.
bool writeStatus(const std::vector<FileInfoMap>& lists, const fs::path& path)
{
    WebInstallerData data(nullptr, nullptr);
    // Starting without a file keeps the packages of an earlier call out of this seed.
    fs::remove(WebInstallerData::getLocalJsonPath());
    for (const FileInfoMap& list : lists) {
        for (const auto& [baseName, group] : list) {
            for (const auto& [packageName, entry] : group) {
                // An entry without file names falls back to its base name. In the list from
                // statusCatalogueList the first name is "Foo.vst3" throughout, so its four
                // packages get the same bundle path.
                const std::string bundle = entry.Filenames.empty() ? baseName : entry.Filenames.front();
                data.saveInstalledStatus(entry, "/Library/Audio/Plug-Ins/VST3/" + bundle, entry.Version);
            }
        }
    }
    const std::string text = readText(WebInstallerData::getLocalJsonPath());
    return !text.empty() && writeText(path, text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path seeds = argv[1];
    // Has to come before any application path is asked for or any catalogue object is made, since
    // it points HOME and the system root at the throw-away folder.
    const std::string sandbox = fuzzsandbox::enter();
    std::string key;
    for (const uint8_t byte : settingsKey) {
        // Room for two digits and the terminating zero. The padding matters: 1 becomes "01" and 26
        // becomes "1a", so 32 bytes give exactly 64 digits.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        key += hex;
    }
    setenv("OV_SETTINGS_KEY", key.c_str(), 1);
    fs::create_directories(KQWIDataHelper::getDataCachePath());

    std::string error;
    CatalogueConfig config;
    SampleCatalogue::Written catalogue;
    if (!SampleCatalogue::write(sandbox + "/catalogue", SampleCatalogue::Sizes::small, catalogue, error)
        || !config.load(sandbox + "/catalogue", error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    std::vector<FileInfoMap> lists;
    // The order matters, because writeFileLists fills the lists that the first writeStatus call
    // then works through. A failure skips the later steps, but seeds already written stay in the
    // folder.
    const bool written = writeReplies(config, seeds / "catalogue_reply")
                         && writeFileLists(config, seeds / "file_list", lists) && writeSettings(seeds / "settings_file")
                         && writeStatus(lists, seeds / "installed_status" / "sample.json")
                         && writeStatus({statusCatalogueList()}, seeds / "installed_status" / "target.json");
    if (!written) {
        std::fprintf(stderr, "fuzz_seeds: cannot write the seeds below %s\n", seeds.c_str());
        return 1;
    }
    return 0;
}

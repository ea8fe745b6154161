#pragma once

#include "catalogue/Bundle.h"
#include "catalogue/DownloadLocation.h"
#include "catalogue/FileInfoEntry.h"
#include "catalogue/Format.h"
#include "catalogue/Product.h"
#include "catalogue/Vendor.h"
#include "base/KQMutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CKQWICheckboxOnOffButton;
class KQWIInstallationHelperConnection;
namespace VSTGUI {
class CFrame;
}

// The one model and service object of the application: the catalogue, the download locations'
// file lists, the state of the current sign-in, the download and import lists and the progress
// value that workers write and the user interface reads. `progress` is guarded (by
// `progressMutex`); `cancelQuery` and `metadataQueryRunning` are atomic, the latter because
// writing the user settings at close reads it while a catalogue worker may still run. Every
// other member is written by one party at a time, in the order of the pages.
class WebInstallerData
{
public:
    WebInstallerData(VSTGUI::CFrame* frame, void* parent);
    WebInstallerData(const WebInstallerData&) = delete;
    WebInstallerData& operator=(const WebInstallerData&) = delete;
    // Deletes the helper client, which closes its connection (WebInstallerDataLifecycle.cpp).
    virtual ~WebInstallerData();

    // Keeps the installation type for the next sign-in, unless a catalogue query runs.
    void onLogOut();
    // The progress protocol: workers write under progressMutex; readers that must not wait
    // (the user interface) take the value only when tryLock succeeds, else keep their old one.
    void setProgress(float value);
    bool tryGetProgress(float& value);
    // The cancel word of the update scan: "Cancel scan" raises it, the scan clears it when it
    // starts and polls it before every product and package.
    void requestScanCancel();
    void clearScanCancel();
    bool scanCancelRequested() const;

    // Results of parse (complete, unusable, server error, update required or offered) and of
    // getMetadata (all of them).
    static constexpr int metadataComplete = 0;
    static constexpr int metadataNetworkFailure = 1;
    static constexpr int metadataUnusable = 4;
    static constexpr int metadataServerError = 5;
    static constexpr int metadataUpdateRequired = 6;
    static constexpr int metadataUpdateOffered = 7;
    static constexpr int metadataUndecodable = 8;
    static constexpr int metadataNoCredentials = 9;
    // The longest catalogue reply or file list taken, far beyond any real one (tens of KiB): a
    // longer one fails as a broken connection does. An imported bundle's text is held to it too,
    // so that every exported bundle imports.
    static constexpr uint64_t largestReply = uint64_t(64) << 20;

    // Catalogue reply (WebInstallerDataParse.cpp). decodeHTMLSpecialChars replaces `replyText`
    // by its decoded form; false, text unchanged, when no storage could be had. parse reads the
    // decoded reply into the five lists: 0 complete, 4 incomplete or unreadable, 5 server error
    // (messageLine1/2 set), 6 mandatory update (locations only), 7 optional update.
    bool decodeHTMLSpecialChars();
    int parse();

    // File lists (WebInstallerDataFileList.cpp). readFileList turns one "fileinfo.json" text into
    // a list; false when it is not JSON. fetchFileList appends exactly one list to fileInfoMaps,
    // that of the location at `index` (empty after three failed attempts), and reports success.
    static bool readFileList(const char* text, size_t length, FileInfoMap& list);
    bool fetchFileList(size_t index);
    void updateProductList();
    void queryAvailablePackages();
    // The text before the first ".", and within it before the first "_manual"; a name without a
    // dot is returned whole.
    static std::string getPackageBaseName(const std::string& name);

    // Metadata request and catalogue fetch (WebInstallerDataMetadata.cpp), blocking, on a worker
    // thread: 0 complete, 7 complete with an optional update, 1 network failure, 4 unusable
    // catalogue, 5 server error, 6 update required, 8 reply not decodable, 9 no credentials.
    int getMetadata();
    // Removes the formats the application never offers; the others keep their order.
    void filter();

    // Installed-status scan (WebInstallerDataStatus.cpp). queryUpdatedPackages: 1 without
    // products, 2 when cancelled, else 0; it only adds or overwrites installed records.
    int queryUpdatedPackages();
    std::vector<std::string> getInstalledPaths(const std::string& key, const FileInfoEntry& entry) const;
    // The first path that is a directory (links followed); empty when none.
    static std::string isInstalled(const std::vector<std::string>& paths);
    // CFBundleShortVersionString of the first bundle whose Info.plist has it; empty when none.
    static std::string getInstalledVersion(const std::vector<std::string>& paths);
    static void setInstalledInfo(Product& product, int id, bool updateAvailable, const std::string& version,
                                 const std::string& installedPath, const std::string& packageName);
    // The pieces between dots, empty ones kept; never none.
    static std::vector<std::string> split(const std::string& text);
    // 1 when `a` is the higher version, -1 when `b` is, 0 when equal.
    static int versionCompare(const std::string& a, const std::string& b);
    void updateVersion(const std::string& packageName);
    // Lower-case hexadecimal MD5 of the file; false, digest unchanged, when unreadable or empty.
    static bool getMD5(const std::string& path, std::string& digest);
    static std::string wordWrap(const std::string& text, int width);

    // Installed-status file (WebInstallerDataStatusFile.cpp).
    static std::string getLocalJsonPath();
    // Replaces or appends the record of the entry's package; a failed write keeps the old file.
    void saveInstalledStatus(const FileInfoEntry& entry, const std::string& installedPath, const std::string& version);
    void loadUpdatedPackages();

    // Package formats and names (WebInstallerDataPackages.cpp).
    static void addPackageFormat(Product& product, int id);
    static void updatePlatformSupport(Product& product);
    // The text between the first and the third dot; empty with fewer than three dots.
    static std::string getPackageFormatKey(const std::string& packageName);
    bool isValidConfiguration(Product product, Format format, int platform) const;
    bool isVSTSelected() const;
    std::string getLinkString(const Product& product, int formatIndex, int baseNameIndex, int platform) const;
    bool validateAndExchangePackageName(std::string& name, int listIndex) const;

    // User settings file (WebInstallerDataUserData.cpp).
    bool importUserdata();
    bool exportUserdata();
    // Ticks the formats from the saved filter mask; `showTick` then shows each format's state on
    // its check box (the selection page passes setCheckboxChecked: catalogue/ knows no controls).
    using CheckboxTick = void (*)(CKQWICheckboxOnOffButton* checkbox, bool checked);
    void userData2FilterByCheckboxes(CheckboxTick showTick = nullptr);

    // Import/Install (WebInstallerDataImport.cpp), main thread. importInstaller runs the file
    // dialog on `frame` and hands what was chosen to importInstallerFiles, which replaces the
    // last import: accepted package files go to packageFiles, bundles to bundleFiles, of which
    // the first is checked (its header and text; the packages inside are checked when they are
    // installed). `path` names the last file taken into a list. True when the first bundle
    // passed, or, without a bundle, when a package file was accepted; a failed bundle leaves
    // its texts in messageLine1/2.
    bool importInstaller(std::string& path);
    bool importInstallerFiles(const std::vector<std::string>& files, std::string& path);

    bool settingsValid = false;
    bool importing = false;
    // Set while getMetadata may change the catalogue lists; a settings write that sees it clear
    // may read `formats`.
    std::atomic<bool> metadataQueryRunning{false};
    int savedInstallationType = 0;
    void* parent = nullptr;
    std::string messageLine1;
    std::string messageLine2;
    KQWIInstallationHelperConnection* helperConnection = nullptr;
    VSTGUI::CFrame* frame = nullptr;
    std::vector<Product> products;
    std::vector<Bundle> bundles;
    std::vector<Format> formats;
    std::vector<Vendor> vendors;
    std::vector<DownloadLocation> downloadLocations;
    std::vector<std::string> downloadedFiles;
    std::vector<std::string> downloadedLabels;
    std::vector<std::string> downloadedPaths;
    std::string importBundlePath;
    std::vector<std::string> bundleFiles;
    std::vector<std::string> packageFiles;
    uint64_t firstPackageOffset = 0;
    int packageCount = 0;
    // The raw metadata reply or an imported bundle's text section; empty when none.
    std::string replyText;
    std::string latestVersion;
    std::string latestBuild;
    int latestOptional = 0;
    std::atomic<bool> cancelQuery{false};
    // One list per download location, list i for the location at position i.
    std::vector<FileInfoMap> fileInfoMaps;
    KQMutex progressMutex;
    bool offline = false;
    bool atLeastTwoLocations = false;
    bool atLeastThreeLocations = false;
    // 0 Download/Install, 1 Download/Export, 2 Import/Install.
    int installationType = 0;
    int destinationPlatform = 0;
    int importedPlatform = 0;
    bool sendCredentials = false;
    // 0.0 to 1.0; only under progressMutex.
    float progress = 0.0f;
};

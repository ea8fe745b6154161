#include "base/KQWIDataHelper.h"

#include "base/KQData.h"
#include "base/KQInstallRoot.h"
#include "base/KQLZCodec.h"
#include "base/KQPackageReader.h"
#include "base/KQUtils.h"
#include "platform/foundation/ChildProcess.h"
#include "platform/foundation/SystemRoot.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const commandProcessor = "/bin/sh";
const char* const notAPackage = "This is not a valid ovpackage file.";
const char* const invalidPath = "Invalid path in package.";

const char* const signingMarker = "Contents/__Pace_Eden.bundle/Contents/Resources/Signatures/codesign.dsig";
const char* const signingLinkLocation = "/Resources/__Pace_Eden/Signatures/codesign.dsig";
const char* const signingLinkTarget = "../../../__Pace_Eden.bundle/Contents/Resources/Signatures/codesign.dsig";

bool fail(const std::string& title, const std::string& detail)
{
    KQWIDataHelper::lastErrorStr1 = title;
    KQWIDataHelper::lastErrorStr2 = detail;
    return false;
}

// A folder's custom-icon file and one preset whose name the file system of some users rejects:
// failing to unpack or to change the mode of these is not an error.
bool isTolerated(const std::string& path)
{
    return path.find("Icon\r") != std::string::npos
           || path.find("Castellan QR-4\\07 Female Voice 4") != std::string::npos;
}

// A node that could not be made: the containment texts when its path led outside the root,
// else `title` and the node's path.
bool failNode(const KQInstallRoot& target, const std::string& title, const std::string& path)
{
    return target.leftFolder() ? fail("Error", invalidPath) : fail(title, path);
}

// Owns one open descriptor.
struct Descriptor
{
    int fd = -1;

    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The link at the signing wrapper's Resources path, relative to the root; empty when the node
// does not carry the wrapper's signature or the link would not lie below the root.
std::string signingLinkPath(const std::string& path, const std::string& root)
{
    const size_t markerLength = std::strlen(signingMarker);
    if (path.size() < markerLength || path.find(signingMarker) == std::string::npos)
        return {};
    const std::string link = path.substr(0, path.size() - 63) + signingLinkLocation;
    if (link.compare(0, root.size(), root) != 0)
        return {};
    const std::string relative = link.substr(root.size());
    return KQPackageReader::isSafeRelativePath(relative) ? relative : std::string();
}

// Location 7's root: a folder of its own for each installation, made by this process in the
// shared temporary folder, so that nothing another user made, or can write, lies on the way of
// what is written and run there. Readable by everyone, as the temporary folder is; empty when
// it can't be made.
std::string freshTemporaryRoot()
{
    const std::string temporary = KQWIDataHelper::getTempFolder();
    KQWIDataHelper::mkdirRecursive(temporary, 0755);
    std::string folder = temporary + "/Orvanta-install-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return {};
    Descriptor made;
    made.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made.fd < 0 || ::fchmod(made.fd, 0755) != 0)
        return {};
    return folder;
}

struct Archive
{
    const uint8_t* first = nullptr;
    uint64_t available = 0;
    int32_t count = 0;
};

// Walks every node once before anything is written: each must lie inside the image, and every
// node the installer handles must name a path below the root. The product name comes from the
// first directory or file node.
bool checkArchive(const KQPackage* package, uint64_t size, Archive& archive, std::string& productName)
{
    const int64_t offset = KQPackageReader::archiveOffset(package, size);
    if (offset < 0)
        return fail("Unpack error (node)", notAPackage);
    archive.count = KQPackageReader::readWord(package, size, static_cast<uint64_t>(offset) + 4);
    archive.first = package + offset + 8;
    archive.available = size - static_cast<uint64_t>(offset) - 8;

    bool named = false;
    uint64_t at = 0;
    for (int32_t i = 0; i < archive.count; ++i) {
        KQPackageNode node;
        if (!KQPackageReader::readNode(archive.first + at, archive.available - at, node))
            return fail("Unpack error (node)", notAPackage);
        const bool handled = node.type >= nodeDirectory && node.type <= nodePostInstallScript;
        if (handled && !KQPackageReader::isSafeRelativePath(node.path))
            return fail("Error", invalidPath);
        if (!named && (node.type == nodeDirectory || node.type == nodeFile)) {
            productName = KQPackageReader::productName(node);
            named = true;
        }
        at += static_cast<uint64_t>(node.length);
    }
    return true;
}

}

bool KQWIDataHelper::installPackage(const KQPackage* package, uint64_t size, std::string root)
{
    if (package == nullptr)
        return false;
    const int32_t location = KQPackageReader::readWord(package, size, packageLocationOffset);
    Archive archive;
    std::string productName;
    if (!checkArchive(package, size, archive, productName))
        return false;
    if (root.empty()) {
        // Location 6 puts the product name below the applications folder; "..." would name
        // the folder above it.
        if (location == locationApplications && !productName.empty()
            && !KQPackageReader::isSafeRelativePath(productName))
            return fail("Error", invalidPath);
        root = location == locationTemp ? freshTemporaryRoot() : getRootPath(location, 0, productName);
        if (location == locationTemp && root.empty())
            return fail("Couldn't create directory.", getTempFolder());
    }
    if (!mkdirRecursive(root, 0755))
        return fail("Couldn't create directory.", root);
    root += "/";

    return handleNodes(archive.first, archive.available, nodePreInstallScript, archive.count, root, productName)
           && handleNodes(archive.first, archive.available, nodeDirectory, archive.count, root, "")
           && handleNodes(archive.first, archive.available, nodeFile, archive.count, root, "")
           && handleNodes(archive.first, archive.available, nodePostInstallScript, archive.count, root,
                          productName);
}

bool KQWIDataHelper::handleNodes(const KQPackage* firstNode, uint64_t available, int type, int count,
                                 const std::string& root, const std::string& productName)
{
    KQInstallRoot target;
    if (count > 0 && !target.open(root))
        return fail("Couldn't create directory.", root);
    uint64_t at = 0;
    for (int i = 0; i < count; ++i) {
        KQPackageNode node;
        if (!KQPackageReader::readNode(firstNode + at, available - at, node))
            return fail("Unpack error (node)", notAPackage);
        at += static_cast<uint64_t>(node.length);
        if (node.type != type)
            continue;
        if (!KQPackageReader::isSafeRelativePath(node.path))
            return fail("Error", invalidPath);
        const std::string path = root + node.path;
        const bool isScript = type == nodePreInstallScript || type == nodePostInstallScript;
        Descriptor script;

        if (type == nodeDirectory) {
            if (!target.exists(node.path) && !target.makeDirectory(node.path, node.mode))
                return failNode(target, "Couldn't create directory.", path);
            if (!target.setDirectoryMode(node.path, node.mode) && (target.leftFolder() || !isTolerated(path)))
                return failNode(target, "Couldn't set file attributes", path);
        } else {
            KQData packed(node.payloadSize);
            if (node.payloadSize > 0)
                std::memcpy(packed.getPtr(), node.payload, node.payloadSize);
            KQData unpacked;
            KQLZCodec codec;
            if (!codec.unpack(&packed, &unpacked) && !isTolerated(path))
                return fail("Error", "Unpack failed.");
            const std::string link = signingLinkPath(path, root);
            if (!link.empty())
                target.replaceWithLink(link, signingLinkTarget);
            // The mode is set on the file just created, never on what stood at the path; a
            // script keeps that file open to run it.
            const bool written = unpacked.getSize() > 0
                                 && target.writeFile(node.path, unpacked.getPtr(), unpacked.getSize(), node.mode,
                                                     isScript ? &script.fd : nullptr);
            if (!written && (target.leftFolder() || !isTolerated(path)))
                return failNode(target, "Couldn't set file attributes", path);
        }

        if (isScript) {
            if (!executeScriptFile(script.fd, path, productName))
                return fail("Error", "Couldn't execute script file.");
            if (!target.removeFile(node.path, script.fd))
                return fail("Error", "Couldn't delete script file.");
            // The script may have changed the folders below the root: resolve afresh.
            if (!target.open(root))
                return fail("Couldn't create directory.", root);
        }
    }
    return true;
}

std::string KQWIDataHelper::getRootPath(int location, int, const std::string& productName)
{
    switch (location) {
    case locationPlugins:
        return systemRootPath("/Library/Application Support/Orvanta/Plugins");
    case locationAU:
        return systemRootPath("/Library/Audio/Plug-Ins/Components");
    case locationAAX:
        return systemRootPath("/Library/Application Support/Avid/Audio/Plug-Ins");
    case locationVST2:
        return systemRootPath("/Library/Audio/Plug-Ins/VST/Orvanta");
    case locationVST3:
        return systemRootPath("/Library/Audio/Plug-Ins/VST3");
    case locationNetDSP:
        return systemRootPath("/Library/Audio/Plug-Ins/NDAPI");
    case locationApplications:
        return systemRootPath("/Applications/Orvanta") + (productName.empty() ? "" : "/" + productName);
    case locationTemp:
        return getTempFolder();
    default:
        return {};
    }
}

bool KQWIDataHelper::mkdirRecursive(const std::string& path, int mode)
{
    if (kq_exists(path))
        return true;
    for (size_t slash = path.find('/'); slash != std::string::npos && slash < 1024;
         slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!kq_exists(prefix))
            kq_mkdir(prefix.c_str(), mode);
    }
    kq_mkdir(path.c_str(), mode);
    return kq_exists(path);
}

bool KQWIDataHelper::executeScriptFile(int scriptFd, const std::string& scriptPath, const std::string& productName)
{
    // The shell reads the very file that was written, through a read-only descriptor of it;
    // whatever stands at the path by now is never run.
    Descriptor readable;
    if (scriptFd >= 0)
        readable.fd = ::open(("/proc/self/fd/" + std::to_string(scriptFd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (readable.fd < 0)
        return false;
    struct stat info{};
    if (::fstat(scriptFd, &info) == 0)
        ::fchmod(scriptFd, (info.st_mode & 07777) | 0111);

    const char* user = std::getenv("USER");
    const char* home = std::getenv("HOME");
    // "." keeps the argument vector of a script run by its path: $0 is the path, then the user,
    // the product name (when not empty) and the home.
    std::vector<std::string> arguments = {commandProcessor, "-c", ". /dev/fd/3", scriptPath};
    arguments.push_back(!currentUser.empty() ? currentUser : user != nullptr ? user : "root");
    if (!productName.empty())
        arguments.push_back(productName);
    arguments.push_back(!currentHomeDir.empty() ? currentHomeDir : home != nullptr ? home : "");
    return runChildProcess(arguments, {{readable.fd, 3}}) != childNotStarted;
}

int KQWIDataHelper::kqsystem(const std::string& command)
{
    if (::access(commandProcessor, X_OK) != 0) {
        fail("Error", "No command processor available");
        return -1;
    }
    runChildProcess({commandProcessor, "-c", command});
    return 0;
}

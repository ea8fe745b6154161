#include "base/KQWIDataHelper.h"

#include "base/KQData.h"
#include "base/KQInstallRoot.h"
#include "base/KQLZCodec.h"
#include "base/KQOrderedGroups.h"
#include "base/KQPackageReader.h"
#include "base/KQUtils.h"
#include "platform/foundation/ChildProcess.h"
#include "platform/foundation/SystemRoot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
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

// The constant false lets a caller record the texts and give up in one return statement. Texts of
// an earlier failure are overwritten.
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

// The texts a failed node leaves, kept aside where several nodes are written at once.
struct NodeFailure
{
    std::string title;
    std::string detail;
};

// A node that could not be made: the containment texts when its path led outside the root,
// else `title` and the node's path.
NodeFailure nodeFailure(const KQInstallRoot& target, const std::string& title, const std::string& path)
{
    return target.leftFolder() ? NodeFailure{"Error", invalidPath} : NodeFailure{title, path};
}

bool failNode(const KQInstallRoot& target, const std::string& title, const std::string& path)
{
    const NodeFailure failure = nodeFailure(target, title, path);
    return fail(failure.title, failure.detail);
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
    // The last 63 characters are the marker without its leading "Contents", so a path ending in
    // the marker is cut back to its Contents folder. The link lies in a folder three levels below
    // that, which is why its target starts with three "..". The size check above keeps the
    // subtraction from wrapping.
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
    // Taken from the image as it stands; with zero or a negative value the loops over the nodes do
    // not run.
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

// Decodes a file or script node and writes it at its path below the root, with the signing
// wrapper's link when the node carries its signature. A script's file stays open in `kept`.
bool writeNode(KQInstallRoot& target, const KQPackageNode& node, const std::string& root, int* kept,
               NodeFailure& failure)
{
    const std::string path = root + node.path;
    KQData packed(node.payloadSize);
    if (node.payloadSize > 0)
        std::memcpy(packed.getPtr(), node.payload, node.payloadSize);
    KQData unpacked;
    KQLZCodec codec;
    if (!codec.unpack(&packed, &unpacked) && !isTolerated(path)) {
        failure = {"Error", "Unpack failed."};
        return false;
    }
    const std::string link = signingLinkPath(path, root);
    if (!link.empty())
        target.replaceWithLink(link, signingLinkTarget);
    // The mode is set on the file just created, never on what stood at the path.
    const bool written =
        unpacked.getSize() > 0 && target.writeFile(node.path, unpacked.getPtr(), unpacked.getSize(), node.mode, kept);
    if (!written && (target.leftFolder() || !isTolerated(path))) {
        failure = nodeFailure(target, "Couldn't set file attributes", path);
        return false;
    }
    return true;
}

// The folder a node's path puts its file in, spelt the same for every spelling of the path
// ("a//b/c", "./a/b/c/"): nodes naming one file always share it.
std::string folderOf(const std::string& path)
{
    std::string folder;
    std::string last;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (!last.empty())
            folder += (folder.empty() ? "" : "/") + last;
        last = part;
    }
    return folder;
}

// Creating files costs the file system far more than decoding them, and creations in different
// folders go on side by side, so many files over several folders are written by a few threads,
// one folder's files on one thread in node order.
const size_t fewestSharedFiles = 64;
const unsigned mostFileWriters = 4;
// Files decoding to more than this are written one at a time, so that a package of a few
// large files needs no more memory than when written one by one.
const uint64_t largeFile = uint64_t(16) << 20;

// The file nodes of a pass, in node order, grouped by folder. False when the pass is better
// made node by node: few files or one folder; a node that does not read or whose path is not
// safe (the plain pass reports it where it stands); or a signing wrapper's link, which lands
// in another folder than its node's.
bool groupFileNodes(const KQPackage* firstNode, uint64_t available, int count, std::vector<KQPackageNode>& files,
                    std::vector<std::vector<size_t>>& groups)
{
    std::unordered_map<std::string, size_t> groupOf;
    uint64_t at = 0;
    for (int i = 0; i < count; ++i) {
        KQPackageNode node;
        if (!KQPackageReader::readNode(firstNode + at, available - at, node))
            return false;
        at += static_cast<uint64_t>(node.length);
        if (node.type != nodeFile)
            continue;
        if (!KQPackageReader::isSafeRelativePath(node.path) || node.path.find(signingMarker) != std::string::npos)
            return false;
        const auto [entry, added] = groupOf.emplace(folderOf(node.path), groups.size());
        if (added)
            groups.emplace_back();
        groups[entry->second].push_back(files.size());
        files.push_back(std::move(node));
    }
    return files.size() >= fewestSharedFiles && groups.size() >= 2;
}

uint64_t decodedSize(const KQPackageNode& node)
{
    if (node.payloadSize < 8)
        return 0;
    int size = 0;
    kq_buftoint32(reinterpret_cast<const char*>(node.payload) + 4, &size);
    return static_cast<uint32_t>(size);
}

// As the plain pass over the same nodes would end: every file before the first that fails is
// written, and that one's texts are the pass's. Files after it may have been written too.
bool writeFileGroups(const std::vector<KQPackageNode>& files, const std::vector<std::vector<size_t>>& groups,
                     const std::string& root)
{
    const unsigned threads = std::max(1u, std::min(mostFileWriters, std::thread::hardware_concurrency()));
    // One per thread: each keeps the folder it last wrote in open.
    std::vector<std::unique_ptr<KQInstallRoot>> targets;
    for (unsigned i = 0; i < threads; ++i) {
        targets.push_back(std::make_unique<KQInstallRoot>());
        if (!targets.back()->open(root))
            return fail("Couldn't create directory.", root);
    }
    // Entry i is written only by the thread that writes file i, and read after all have ended.
    std::vector<NodeFailure> failures(files.size());
    std::mutex largeFiles;
    const size_t first = KQOrderedGroups::run(groups, files.size(), threads, [&](size_t item, unsigned worker) {
        if (decodedSize(files[item]) <= largeFile)
            return writeNode(*targets[worker], files[item], root, nullptr, failures[item]);
        const std::lock_guard<std::mutex> oneAtATime(largeFiles);
        return writeNode(*targets[worker], files[item], root, nullptr, failures[item]);
    });
    if (first < files.size())
        return fail(failures[first].title, failures[first].detail);
    return true;
}

} // namespace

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
           && handleNodes(archive.first, archive.available, nodePostInstallScript, archive.count, root, productName);
}

bool KQWIDataHelper::handleNodes(const KQPackage* firstNode, uint64_t available, int type, int count,
                                 const std::string& root, const std::string& productName)
{
    if (type == nodeFile) {
        std::vector<KQPackageNode> files;
        std::vector<std::vector<size_t>> groups;
        if (groupFileNodes(firstNode, available, count, files, groups))
            return writeFileGroups(files, groups, root);
    }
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
            // A script keeps its file open to run it.
            NodeFailure failure;
            if (!writeNode(target, node, root, isScript ? &script.fd : nullptr, failure))
                return fail(failure.title, failure.detail);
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
    case locationPlugins: return systemRootPath("/Library/Application Support/Orvanta/Plugins");
    case locationAU: return systemRootPath("/Library/Audio/Plug-Ins/Components");
    case locationAAX: return systemRootPath("/Library/Application Support/Avid/Audio/Plug-Ins");
    case locationVST2: return systemRootPath("/Library/Audio/Plug-Ins/VST/Orvanta");
    case locationVST3: return systemRootPath("/Library/Audio/Plug-Ins/VST3");
    case locationNetDSP: return systemRootPath("/Library/Audio/Plug-Ins/NDAPI");
    case locationApplications:
        return systemRootPath("/Applications/Orvanta") + (productName.empty() ? "" : "/" + productName);
    case locationTemp: return getTempFolder();
    default: return {};
    }
}

bool KQWIDataHelper::mkdirRecursive(const std::string& path, int mode)
{
    if (kq_exists(path))
        return true;
    for (size_t slash = path.find('/'); slash != std::string::npos && slash < 1024; slash = path.find('/', slash + 1)) {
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
    struct stat info
    {};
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

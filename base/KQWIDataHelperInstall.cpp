/*
 * Installs a package image: installPackage settles the root folder, has checkArchive walk the
 * whole node list before anything is written, then sends handleNodes over that list four times,
 * for pre-install scripts, directories, files and post-install scripts. Contents are unpacked in
 * memory and written through a KQInstallRoot opened on the root. Scripts are written like files,
 * run by /bin/sh through runShell and then deleted. A failed pass stops the ones after it, without
 * undoing what was already written.
 */
#include "base/KQWIDataHelper.h"

#include "base/KQData.h"
#include "base/KQInstallRoot.h"
#include "base/KQLZCodec.h"
#include "base/KQPackageReader.h"
#include "base/KQUtils.h"
#include "platform/foundation/SystemRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; runShell passes the variable on so that scripts
// inherit the environment.
extern char** environ;

namespace {

const char* const commandProcessor = "/bin/sh";
const char* const notAPackage = "This is not a valid ovpackage file.";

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

// Starts the argument vector with /bin/sh and waits for the child; false when it could not be
// started or waited for.
bool runShell(const std::vector<std::string>& arguments)
{
    // These pointers borrow the strings of `arguments`, which must stay unchanged until the child
    // is started; the list has to end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("sh"));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, commandProcessor, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, which is then resumed. `status` is not examined, so a
    // script that ends with an error still counts as run.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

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
    // With an image of 100 bytes and offset 20, the count is read at 24, the first node starts at
    // 28 and 72 bytes are available. The offset must leave room for these 8 bytes, or the
    // subtraction would wrap.
    archive.count = KQPackageReader::readWord(package, size, static_cast<uint64_t>(offset) + 4);
    archive.first = package + offset + 8;
    archive.available = size - static_cast<uint64_t>(offset) - 8;

    bool named = false;
    uint64_t at = 0;
    for (int32_t i = 0; i < archive.count; ++i) {
        KQPackageNode node;
        // Each node is offered only the bytes behind its predecessors; `at` stays inside the
        // archive as long as readNode accepts no length beyond them.
        if (!KQPackageReader::readNode(archive.first + at, archive.available - at, node))
            return fail("Unpack error (node)", notAPackage);
        // The range has to cover every type that installPackage asks handleNodes for. Nodes
        // outside it are never unpacked, so their paths are not checked.
        const bool handled = node.type >= nodeDirectory && node.type <= nodePostInstallScript;
        if (handled && !KQPackageReader::isSafeRelativePath(node.path))
            return fail("Error", "Invalid path in package.");
        // A flag marks the name as found, so an empty name from the first such node is not
        // replaced by a later one.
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
            return fail("Error", "Invalid path in package.");
        root = getRootPath(location, 0, productName);
    }
    // This has to fail for the empty root of an unknown location, because the slash added below
    // would turn it into the root of the file system.
    if (!mkdirRecursive(root, 0755))
        return fail("Couldn't create directory.", root);
    root += "/";

    // Directories come before files whatever their order in the archive, so that a file finds its
    // folder. Only scripts receive the product name, hence the empty texts in between.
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
        // Advanced before the type test, so that nodes of other types are stepped over too.
        at += static_cast<uint64_t>(node.length);
        if (node.type != type)
            continue;
        // Repeats the test of checkArchive, since this public function can also be called without
        // it.
        if (!KQPackageReader::isSafeRelativePath(node.path))
            return fail("Error", "Invalid path in package.");
        const std::string path = root + node.path;
        const bool isScript = type == nodePreInstallScript || type == nodePostInstallScript;
        bool modeSet = false;

        if (type != nodeDirectory) {
            KQData packed(node.payloadSize);
            if (node.payloadSize > 0)
                std::memcpy(packed.getPtr(), node.payload, node.payloadSize);
            KQData unpacked;
            KQLZCodec codec;
            // A tolerated path carries on after a failed unpack, and a failure to set its mode is
            // forgiven below as well.
            if (!codec.unpack(&packed, &unpacked) && !isTolerated(path))
                return fail("Error", "Unpack failed.");
            // The link may be made before the signature it points to is written, as a symbolic
            // link does not need an existing target.
            const std::string link = signingLinkPath(path, root);
            if (!link.empty())
                target.replaceWithLink(link, signingLinkTarget);
            // The mode is set on the open file when it was written, saving a lookup per file.
            if (unpacked.getSize() > 0)
                target.writeFile(node.path, unpacked.getPtr(), unpacked.getSize(), node.mode, &modeSet);
        } else if (!target.exists(node.path) && !target.makeDirectory(node.path, node.mode)) {
            return fail("Couldn't create directory.", path);
        }

        // Reached by directories, including those that already existed, and by files whose mode
        // writeFile did not report as set.
        if (!modeSet && !target.setMode(node.path, node.mode) && !isTolerated(path))
            return fail("Couldn't set file attributes", path);

        if (isScript) {
            if (!executeScriptFile(path, productName))
                return fail("Error", "Couldn't execute script file.");
            if (!deleteScriptFile(path))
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
    case locationSoundGrid:
        return systemRootPath("/Library/Audio/Plug-Ins/WPAPI");
    case locationApplications:
        // The product name is appended unaltered, which is why installPackage checks it first; an
        // empty one gives the shared folder itself.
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
    // For "/a/b/c" the prefixes are the empty text, "/a" and "/a/b"; the full path follows after
    // the loop. Results of the single creations are ignored, because the final existence test
    // decides.
    for (size_t slash = path.find('/'); slash != std::string::npos && slash < 1024;
         slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!kq_exists(prefix))
            kq_mkdir(prefix.c_str(), mode);
    }
    kq_mkdir(path.c_str(), mode);
    return kq_exists(path);
}

bool KQWIDataHelper::executeScriptFile(const std::string& scriptPath, const std::string& productName)
{
    struct stat info{};
    // lstat does not follow a symbolic link, so the mode of a link's target is left alone. Execute
    // bits are added to the present mode: 0644 becomes 0755.
    if (::lstat(scriptPath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::chmod(scriptPath.c_str(), (info.st_mode & 07777) | 0111);

    const char* user = std::getenv("USER");
    const char* home = std::getenv("HOME");
    std::vector<std::string> arguments;
    // A path that begins with "-" would be taken for an option of the shell.
    arguments.push_back(scriptPath.compare(0, 1, "-") == 0 ? "./" + scriptPath : scriptPath);
    // The script sees the user as $1, the product name as $2 and the home folder as $3; without a
    // product name the home folder moves up to $2. An unknown home is still passed, as an empty
    // argument.
    arguments.push_back(!currentUser.empty() ? currentUser : user != nullptr ? user : "root");
    if (!productName.empty())
        arguments.push_back(productName);
    arguments.push_back(!currentHomeDir.empty() ? currentHomeDir : home != nullptr ? home : "");
    return runShell(arguments);
}

// The result of unlink is ignored, so a script that has already removed itself counts as deleted.
bool KQWIDataHelper::deleteScriptFile(const std::string& scriptPath)
{
    if (scriptPath.empty())
        return false;
    ::unlink(scriptPath.c_str());
    return true;
}

int KQWIDataHelper::kqsystem(const std::string& command)
{
    if (::access(commandProcessor, X_OK) != 0) {
        fail("Error", "No command processor available");
        return -1;
    }
    // With "-c" the shell parses the whole text as a command line, whereas executeScriptFile hands
    // over separate arguments that are not parsed.
    runShell({"-c", command});
    return 0;
}

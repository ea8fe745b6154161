#include "tools/package/PackageTool.h"

#include "tools/package/KQPackageWriter.h"
#include "base/KQData.h"
#include "base/KQInstallRoot.h"
#include "base/KQLZCodec.h"
#include "base/KQPackageReader.h"
#include "base/KQWIDataHelper.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

namespace {

const char* const usage = "usage: ovpackage create <package> <folder> [--layout 2|3|oldest] [--location code]\n"
                          "                        [--platform code] [--pre script] [--post script]\n"
                          "       ovpackage verify <package>\n"
                          "       ovpackage list <package>\n"
                          "       ovpackage unpack <package> <folder>\n"
                          "locations: plugins au aax vst2 vst3 netdsp applications temp, or 0-7\n"
                          "platforms: mac windows win64 win32 venue any, or a number\n";

// Indexed by node type, so the order has to follow the type values 0 to 3.
const char* const typeNames[] = {"dir", "file", "pre", "post"};

// Accepts the text only if the number uses all of it: 12 passes, while 12x stops at the x and
// fails. The value may already have been changed when the result is false, so callers must not use
// it then.
bool parseNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// An empty file counts as read, so callers that need content test the text as well.
bool readText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Reads a script to be packaged; an empty one counts as unreadable. Prints the failure.
bool readScript(const std::string& path, const char* kind, std::string& text, std::ostream& err)
{
    if (readText(path, text) && !text.empty())
        return true;
    err << "ovpackage: cannot read " << kind << " script " << path << "\n";
    return false;
}

// Sets index to the position of text among names.
template <size_t count>
bool findName(const char* const (&names)[count], const std::string& text, int& index)
{
    for (size_t i = 0; i < count; ++i) {
        if (text == names[i]) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Reads and verifies a package; prints the failure and returns false.
bool load(const std::string& path, KQData& image, std::ostream& err)
{
    if (!image.read(path.c_str(), 0)) {
        err << "ovpackage: cannot read " << path << "\n";
        return false;
    }
    if (KQWIDataHelper::verifyPackage(image.getPtr(), image.getSize()))
        return true;
    if (KQWIDataHelper::lastErrorStr1.empty())
        err << "ovpackage: " << path << ": too small to be a package\n";
    else
        err << "ovpackage: " << path << ": " << KQWIDataHelper::lastErrorStr1 << " " << KQWIDataHelper::lastErrorStr2
            << "\n";
    return false;
}

// A command's arguments, the package first: checks their number and loads the package. Returns 0,
// or the exit status of the failure it printed (2 for the usage, 1 for the package).
int loadPackageArgument(const std::vector<std::string>& arguments, size_t count, KQData& image, std::ostream& err)
{
    if (arguments.size() != count) {
        err << usage;
        return 2;
    }
    return load(arguments[0], image, err) ? 0 : 1;
}

// Calls `visit` for every node of a verified image.
template <typename Visit>
void forEachNode(const KQData& image, Visit visit)
{
    const uint8_t* bytes = image.getPtr();
    const uint64_t size = image.getSize();
    // The offset leads to the archive magic; the node count follows 4 bytes later and the first
    // node 8 bytes later, as KQPackageWriter::build lays them out. The offset is used unchecked,
    // which is why callers must verify the image first.
    const int64_t archive = KQPackageReader::archiveOffset(bytes, size);
    const int32_t count = KQPackageReader::readWord(bytes, size, static_cast<uint64_t>(archive) + 4);
    uint64_t at = static_cast<uint64_t>(archive) + 8;
    for (int32_t i = 0; i < count; ++i) {
        KQPackageNode node;
        // Without a readable node its length is unknown and the next one cannot be found, so the
        // walk ends here.
        if (!KQPackageReader::readNode(bytes + at, size - at, node))
            return;
        visit(node);
        // The length covers the node's header, name and payload together, so adding it leads to
        // the next node.
        at += static_cast<uint64_t>(node.length);
    }
}

} // namespace

bool PackageTool::parseLocation(const std::string& text, int& location)
{
    const char* const names[] = {"plugins", "au", "aax", "vst2", "vst3", "netdsp", "applications", "temp"};
    return findName(names, text, location) || parseNumber(text, location);
}

bool PackageTool::parsePlatform(const std::string& text, int& platform)
{
    const char* const names[] = {"mac", "windows", "win64", "win32", "venue"};
    if (findName(names, text, platform))
        return true;
    if (text == "any") {
        platform = platformAny;
        return true;
    }
    return parseNumber(text, platform);
}

int PackageTool::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty()) {
        err << usage;
        return 2;
    }
    const std::string& command = arguments.front();
    // The command name is dropped, so each command counts its own arguments from 0.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "create")
        return create(rest, out, err);
    if (command == "verify")
        return verify(rest, out, err);
    if (command == "list")
        return list(rest, out, err);
    if (command == "unpack")
        return unpack(rest, out, err);
    err << "ovpackage: unknown command " << command << "\n" << usage;
    return 2;
}

int PackageTool::create(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.size() < 2) {
        err << usage;
        return 2;
    }
    KQPackageWriter writer;
    std::string preScript;
    std::string postScript;
    for (size_t i = 2; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        if (i + 1 >= arguments.size()) {
            err << "ovpackage: " << option << " needs a value\n";
            return 2;
        }
        const std::string& value = arguments[i + 1];
        int number = 0;
        if (option == "--layout" && (value == "2" || value == "3" || value == "oldest")) {
            writer.version = value == "oldest" ? 1 : static_cast<uint32_t>(value[0] - '0');
        } else if (option == "--location" && parseLocation(value, number)) {
            writer.location = number;
        } else if (option == "--platform" && parsePlatform(value, number)) {
            writer.platform = number;
        } else if (option == "--pre") {
            preScript = value;
        } else if (option == "--post") {
            postScript = value;
        } else {
            err << "ovpackage: bad option " << option << " " << value << "\n" << usage;
            return 2;
        }
    }

    std::string text;
    if (!preScript.empty()) {
        if (!readScript(preScript, "pre-install", text, err))
            return 1;
        writer.addPreInstallScript(std::filesystem::path(preScript).filename().string(), text);
    }
    std::string error;
    if (!writer.addTree(arguments[1], error)) {
        err << "ovpackage: " << error << "\n";
        return 1;
    }
    if (!postScript.empty()) {
        if (!readScript(postScript, "post-install", text, err))
            return 1;
        writer.addPostInstallScript(std::filesystem::path(postScript).filename().string(), text);
    }
    if (writer.nodeCount() == 0) {
        err << "ovpackage: nothing to package in " << arguments[1] << "\n";
        return 1;
    }
    if (!writer.write(arguments[0], error)) {
        err << "ovpackage: " << error << "\n";
        return 1;
    }
    out << arguments[0] << ": " << writer.nodeCount() << " nodes\n";
    return 0;
}

int PackageTool::verify(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    KQData image;
    if (const int status = loadPackageArgument(arguments, 1, image, err); status != 0)
        return status;
    out << arguments[0] << ": ok\n";
    return 0;
}

int PackageTool::list(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    KQData image;
    if (const int status = loadPackageArgument(arguments, 1, image, err); status != 0)
        return status;
    const KQPackageInfo info = KQWIDataHelper::getPackageInfo(image.getPtr(), image.getSize());
    out << "version " << KQPackageReader::readWord(image.getPtr(), image.getSize(), packageVersionOffset)
        << ", location " << info.location << ", platform " << info.platform << ", product \"" << info.productName
        << "\"\n";
    forEachNode(image, [&](const KQPackageNode& node) {
        char mode[16];
        std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(node.mode) & 07777u);
        const char* type = node.type >= 0 && node.type <= 3 ? typeNames[node.type] : "?";
        out << type << " " << mode << " " << node.payloadSize << " " << node.path << "\n";
    });
    return 0;
}

int PackageTool::unpack(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    KQData image;
    if (const int status = loadPackageArgument(arguments, 2, image, err); status != 0)
        return status;
    const std::string& folder = arguments[1];
    KQInstallRoot target;
    if (!KQWIDataHelper::mkdirRecursive(folder, 0755) || !target.open(folder)) {
        err << "ovpackage: cannot create folder " << folder << "\n";
        return 1;
    }
    // Directories first, as the installer makes them, so that nodes may come in any order.
    int failures = 0;
    int written = 0;
    for (bool directories : {true, false}) {
        forEachNode(image, [&](const KQPackageNode& node) {
            if ((node.type == nodeDirectory) != directories || node.type < 0 || node.type > 3)
                return;
            bool done = KQPackageReader::isSafeRelativePath(node.path);
            if (done && directories) {
                done = (target.exists(node.path) || target.makeDirectory(node.path, 0755));
            } else if (done) {
                KQData packed(node.payloadSize);
                if (node.payloadSize > 0)
                    std::memcpy(packed.getPtr(), node.payload, node.payloadSize);
                KQData bytes;
                KQLZCodec codec;
                done = codec.unpack(&packed, &bytes) && target.writeFile(node.path, bytes.getPtr(), bytes.getSize());
            }
            if (!done) {
                err << "ovpackage: cannot unpack " << node.path << "\n";
                ++failures;
                return;
            }
            ++written;
        });
    }
    // Modes last: a folder without write permission would refuse what belongs inside it.
    forEachNode(image, [&](const KQPackageNode& node) {
        if (node.type >= 0 && node.type <= 3 && KQPackageReader::isSafeRelativePath(node.path))
            target.setMode(node.path, node.mode);
    });
    out << folder << ": " << written << " nodes unpacked\n";
    return failures == 0 ? 0 : 1;
}

// The main job through the application's real window under Xvfb, clicked by tests/support/road.sh
// (the demo's road), on the private system bus with polkitd, where the bus script's polkit rule
// approves the helper for the test user as an administrator would. One computer downloads and
// installs three products, then exports the same selection to a bundle; a second computer, with
// a fresh home and system root and no server, imports that bundle and installs it. Screenshots of
// every page and the logs stay next to the test binary.

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/FileText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestUser.h"
#include "tests/support/WebServiceFixture.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/package/PackageTool.h"
#include "base/KQData.h"
#include "base/KQPackageReader.h"
#include "base/KQWIDataHelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One computer: a system root with the application's bundle, the service's CA and the sanitizer's
// suppressions in it, and the user's home folder below it.
struct Computer
{
    TempRoot root;
    std::string app;
    std::string bundle;
    std::string home;

    bool prepare(const TestUser& user, const std::string& caFile, std::string& error)
    {
        home = root.at(user.home);
        const fs::path executable(KQ_APP_EXECUTABLE);
        const fs::path builtBundle = executable.parent_path().parent_path().parent_path();
        bundle = root.at("/Applications/") + builtBundle.filename().string();
        app = bundle + "/Contents/MacOS/" + executable.filename().string();
        std::error_code failed;
        fs::create_directories(root.at("/Applications"), failed);
        fs::create_directories(root.at("/etc/ssl"), failed);
        fs::create_directories(root.at("/tmp"), failed);
        fs::create_directories(home + "/Library/Logs", failed);
        fs::copy(builtBundle, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failed);
        if (!failed)
            fs::copy_file(caFile, root.at("/etc/ssl/ca.pem"), failed);
        if (failed) {
            error = "cannot set up " + root.path() + ": " + failed.message();
            return false;
        }
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                         | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(root.at("/tmp"), fs::perms::all | fs::perms::sticky_bit);
        std::ofstream(root.at("/etc/lsan.supp")) << readText(KQ_GTK_SUPPRESSIONS) << "\n"
                                                 << readText(KQ_FONTCONFIG_SUPPRESSIONS);
        if (user.change
            && runProgram({"chown", "-R", std::to_string(user.uid) + ":" + std::to_string(user.gid), home}).status
                   != 0) {
            error = "cannot give " + home + " to " + user.name;
            return false;
        }
        return true;
    }

    // Walks road.sh's steps through the application on this computer's own bus; `host` is the
    // web service the application asks.
    ProgramRun walk(const TestUser& user, const std::string& display, const std::string& host,
                    const std::string& output, const std::vector<std::string>& steps)
    {
        std::vector<std::string> command = {"bash",
                                            KQ_SYSTEM_BUS_SCRIPT,
                                            "--root",
                                            root.path(),
                                            "--approve",
                                            user.name,
                                            bundle,
                                            "--",
                                            "env",
                                            "-u",
                                            "XAUTHORITY",
                                            "-u",
                                            "XDG_RUNTIME_DIR",
                                            "-u",
                                            "DBUS_SESSION_BUS_ADDRESS",
                                            "HOME=" + home,
                                            "USER=" + user.name,
                                            "LOGNAME=" + user.name,
                                            "DISPLAY=" + display,
                                            "OV_METADATA_HOST=" + host,
                                            "OV_UPDATE_HOST=" + host,
                                            "OV_WEBSITE=https://" + host,
                                            "OV_TRUST_ANCHOR=" + root.at("/etc/ssl/ca.pem"),
                                            "LSAN_OPTIONS=suppressions=" + root.at("/etc/lsan.supp"),
                                            "ROAD_USER=" + (user.change ? user.name : std::string()),
                                            "ROAD_TIMEOUT=90",
                                            "bash",
                                            KQ_ROAD_SCRIPT,
                                            app,
                                            output};
        command.insert(command.end(), steps.begin(), steps.end());
        return runProgram(command);
    }
};

// The application's and the helper's logs below `root`, kept next to the screenshots in
// OUTPUT/logs/, by their paths below the root.
void keepLogs(const std::string& root, const std::string& output)
{
    std::error_code error;
    fs::remove_all(output + "/logs", error);
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        if (path.filename() != "Logs" || path.parent_path().filename() != "Library" || !entry->is_directory())
            continue;
        const fs::path target = fs::path(output) / "logs" / fs::relative(path, root);
        std::error_code ignored;
        fs::create_directories(target, ignored);
        fs::copy(path, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
        entry.disable_recursion_pending();
    }
}

// What lies at one path: 'd' a folder, 'f' a file with its bytes, 'l' a link with its target;
// the permission bits.
struct Node
{
    char kind = 'f';
    unsigned mode = 0;
    std::string content;
};

// Everything below the install folders of the package locations, by its path below the system
// root.
using Tree = std::map<std::string, Node>;

Tree pluginTree(const std::string& root)
{
    EnvironmentGuard systemRoot("OV_SYSTEM_ROOT", root);
    Tree tree;
    for (int location = locationPlugins; location <= locationApplications; ++location) {
        std::error_code error;
        for (fs::recursive_directory_iterator entry(KQWIDataHelper::getRootPath(location, 0, ""), error), end;
             !error && entry != end; entry.increment(error)) {
            const fs::file_status status = entry->symlink_status();
            Node node;
            node.mode = static_cast<unsigned>(status.permissions()) & 07777u;
            if (fs::is_symlink(status)) {
                node.kind = 'l';
                node.content = fs::read_symlink(entry->path(), error).string();
            } else if (fs::is_directory(status)) {
                node.kind = 'd';
            } else {
                node.content = readText(entry->path().string());
            }
            tree[entry->path().string().substr(root.size())] = node;
        }
    }
    return tree;
}

// Every node of `expected` is in `actual` with the same kind, mode and content.
void expectContains(const Tree& actual, const Tree& expected)
{
    for (const auto& [path, node] : expected) {
        SCOPED_TRACE(path);
        const auto found = actual.find(path);
        if (found == actual.end()) {
            ADD_FAILURE() << "not installed";
            continue;
        }
        EXPECT_EQ(node.kind, found->second.kind);
        EXPECT_EQ(node.mode, found->second.mode) << std::oct << node.mode << " expected, " << found->second.mode;
        EXPECT_TRUE(node.content == found->second.content) << "other content";
    }
}

std::set<std::string> pathsOf(const Tree& tree)
{
    std::set<std::string> paths;
    for (const auto& entry : tree)
        paths.insert(entry.first);
    return paths;
}

std::vector<std::string> packagesIn(const std::string& folder)
{
    std::vector<std::string> packages;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".ovpackage")
            packages.push_back(entry.path().string());
    }
    return packages;
}

// What the packages install, unpacked by the package tool into the install folders of their
// locations below `root`; every installed top-level item (a plug-in bundle), by its path below
// `root`, goes to `items`.
bool unpackInto(const std::vector<std::string>& packages, const std::string& root, std::vector<std::string>& items)
{
    EnvironmentGuard systemRoot("OV_SYSTEM_ROOT", root);
    for (const std::string& package : packages) {
        KQData image;
        if (!image.read(package.c_str(), 0))
            return false;
        const KQPackageInfo info = KQWIDataHelper::getPackageInfo(image.getPtr(), image.getSize());
        const std::string folder = KQWIDataHelper::getRootPath(info.location, 0, info.productName);
        std::ostringstream out;
        std::ostringstream err;
        if (PackageTool::run({"unpack", package, folder}, out, err) != 0) {
            ADD_FAILURE() << package << ": " << err.str();
            return false;
        }
        const int64_t archive = KQPackageReader::archiveOffset(image.getPtr(), image.getSize());
        KQPackageNode first;
        if (archive < 0
            || !KQPackageReader::readNode(image.getPtr() + archive + 8, image.getSize() - archive - 8, first))
            return false;
        items.push_back(folder.substr(root.size()) + "/" + first.path.substr(0, first.path.find('/')));
    }
    return true;
}

// The Filename of every record of the installed-status file.
std::set<std::string> statusFileNames(const std::string& home)
{
    std::set<std::string> names;
    const std::string text = readText(home + "/Library/Application Support/Orvanta Kitloom/InstalledProducts.json");
    const nlohmann::json records = nlohmann::json::parse(text, nullptr, false);
    if (!records.is_array())
        return names;
    for (const nlohmann::json& record : records) {
        if (record.is_object() && record.contains("Filename") && record["Filename"].is_string())
            names.insert(record["Filename"].get<std::string>());
    }
    return names;
}

} // namespace

TEST(RoadEndToEndTest, InstallsThenExportsTheSelectionAndASecondComputerImportsTheSameTree)
{
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/python3", "/usr/bin/pkexec", "/usr/bin/unshare"}) {
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed";
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "the private system bus and its polkit rule need root";
    WebServiceInfo service;
    std::string error;
    ASSERT_TRUE(readWebServiceInfo(service, error)) << error;
    TestUser user;
    ASSERT_TRUE(unprivilegedUser(user, error)) << error;
    XvfbDisplay display(XvfbDisplay::alwaysPrivate);
    if (!display.available())
        GTEST_SKIP() << display.failure();

    const std::string output = KQ_E2E_OUTPUT_DIR;
    const std::string installed = output + "/road-install";
    const std::string imported = output + "/road-import";

    Computer first;
    ASSERT_TRUE(first.prepare(user, service.caFile, error)) << error;
    const std::string exported = first.home + "/Kitloom.ovbundle";
    const ProgramRun road =
        first.walk(user, display.name(), service.host, installed, {"install", "export", exported, "exit"});
    std::cout << road.output << std::flush;
    keepLogs(first.root.path(), installed);
    ASSERT_EQ(0, road.status) << "the road failed; see the screenshots and app.log in " << installed;

    // Every downloaded package's files, in their per-format folders with their modes.
    const std::vector<std::string> packages = packagesIn(installed + "/install-packages");
    ASSERT_FALSE(packages.empty()) << "nothing was downloaded";
    TempRoot unpacked;
    std::vector<std::string> items;
    ASSERT_TRUE(unpackInto(packages, unpacked.path(), items));
    const Tree tree = pluginTree(first.root.path());
    expectContains(tree, pluginTree(unpacked.path()));
    // The installed-status file lists them.
    const std::set<std::string> listed = statusFileNames(first.home);
    for (const std::string& item : items)
        EXPECT_TRUE(listed.count(first.root.path() + item)) << item << " is not in the installed-status file";
    std::error_code missing;
    EXPECT_GT(fs::file_size(exported, missing), 16u) << "no bundle at " << exported;
    EXPECT_EQ(packages.size(), packagesIn(installed + "/export-packages").size());

    // The bundle taken to a second computer without a server.
    Computer second;
    ASSERT_TRUE(second.prepare(user, service.caFile, error)) << error;
    const std::string carried = second.home + "/Kitloom.ovbundle";
    std::error_code copied;
    fs::copy_file(exported, carried, copied);
    ASSERT_FALSE(copied) << copied.message();
    if (user.change) {
        ASSERT_EQ(0, chown(carried.c_str(), user.uid, user.gid));
    }
    const ProgramRun import = second.walk(user, display.name(), "localhost:1", imported, {"import", carried, "exit"});
    std::cout << import.output << std::flush;
    keepLogs(second.root.path(), imported);
    ASSERT_EQ(0, import.status) << "the import failed; see the screenshots and app.log in " << imported;
    const Tree importedTree = pluginTree(second.root.path());
    EXPECT_EQ(pathsOf(tree), pathsOf(importedTree));
    expectContains(importedTree, tree);

    // The application's own sanitizer findings fail the test as well.
    for (const std::string& folder : {installed, imported}) {
        const std::string log = readText(folder + "/app.log");
        EXPECT_EQ(std::string::npos, log.find("Sanitizer")) << log;
    }
}

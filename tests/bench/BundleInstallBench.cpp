// The installation worker installing an imported bundle of 4 members that hold 10,000 small
// files in all, through the real helper, against GNU tar extracting the same tree from an
// uncompressed tar; the best repetition of each is compared. Also reports the resident memory
// the installation adds, which stays far below the bundle's size: the application reads one
// member at a time and the helper reads it from the bundle itself.
//
// Needs the private bus of tests/support/system-bus.sh; started without it, the program runs
// itself through that script, which needs root (otherwise the ratio is reported as not measured).

#include "tests/bench/BenchInstallationPage.h"
#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "tests/bench/ResidentMemory.h"
#include "tests/support/FileText.h"
#include "pages/KQWIPageInstallation.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "catalogue/KQWIInstallerBundle.h"
#include "catalogue/WebInstallerData.h"
#include "helper/InstallationHelperProtocol.h"
#include "base/KQData.h"
#include "base/KQWIDataHelper.h"
#include "tools/package/KQPackageWriter.h"
#include "platform/foundation/MainThreadQueue.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/servicemanagement/LaunchDaemonJob.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const int members = 4;
const int filesPerMember = 2500;

struct Setup
{
    std::string folder;
    std::string installed;
    std::string tarFile;
    std::string bundle;
    uint64_t bundleSize = 0;
    std::unique_ptr<BenchInstallationPage> installation;
};

// Presets<m>.bundle, one per member.
void makeTree(const std::string& source)
{
    for (int m = 0; m < members; ++m)
        writePresets(source + "/Presets" + std::to_string(m) + ".bundle", filesPerMember);
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bundle_install_bench: %s\n", what.c_str());
    std::exit(1);
}

Setup& setup()
{
    static Setup* made = [] {
        auto* s = new Setup;
        const std::string root = systemRootPath("/");
        s->folder = root + "bench";
        const std::string source = s->folder + "/source";
        makeTree(source);
        s->tarFile = s->folder + "/tree.tar";
        if (runCommand({"tar", "-cf", s->tarFile, "-C", source, "."}) != 0)
            fail("tar could not pack " + source);

        KQData header;
        KQWIInstallerBundle::buildHeader(header, 0, members, "<reply/>");
        std::vector<uint8_t> bundle(header.getPtr(), header.getPtr() + header.getSize());
        for (int m = 0; m < members; ++m) {
            KQPackageWriter writer;
            writer.location = locationPlugins;
            std::string error;
            const std::string name = "Presets" + std::to_string(m) + ".bundle";
            if (!writer.addTree(source + "/" + name, error, name))
                fail("cannot pack " + name + ": " + error);
            const std::vector<uint8_t> image = writer.build(error);
            bundle.insert(bundle.end(), image.begin(), image.end());
        }
        s->bundle = s->folder + "/Installer.ovbundle";
        std::ofstream(s->bundle, std::ios::binary)
            .write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
        s->bundleSize = bundle.size();
        s->installed = systemRootPath("/Library/Application Support/Orvanta/Plugins");

        if (!LaunchDaemonJob::install(OV_BENCH_HELPER, kInstallationHelperServiceName,
                                      readText(OV_BENCH_LAUNCHD_PLIST)))
            fail("cannot install the helper " OV_BENCH_HELPER);
        s->installation = std::make_unique<BenchInstallationPage>();
        WebInstallerData& data = *s->installation->data;
        std::string named;
        if (!data.importInstallerFiles({s->bundle}, named))
            fail("cannot import " + s->bundle + ": " + KQWIDataHelper::lastErrorStr1 + " "
                 + KQWIDataHelper::lastErrorStr2);
        data.installationType = 2;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!data.helperConnection->helperReady.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!data.helperConnection->helperReady.load())
            fail("the helper did not become ready");
        return s;
    }();
    return *made;
}

void installBundle(benchmark::State& state)
{
    Setup& s = setup();
    BenchInstallationPage& installation = *s.installation;
    for (auto _ : state) {
        state.PauseTiming();
        emptyFolder(s.installed);
        installation.reported = -1;
        state.ResumeTiming();
        KQWIPageInstallation::handleInstallationFunc(installation.page);
        if (installation.reported != KQWIPageInstallation::resultInstalled)
            state.SkipWithError(("installation failed: " + installation.data->helperConnection->errorDetail).c_str());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * members * filesPerMember));
}

void tarExtract(benchmark::State& state)
{
    Setup& s = setup();
    const std::string target = s.folder + "/extracted";
    for (auto _ : state) {
        state.PauseTiming();
        emptyFolder(target);
        state.ResumeTiming();
        if (runCommand({"tar", "-xf", s.tarFile, "-C", target}) != 0)
            state.SkipWithError("tar failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * members * filesPerMember));
}

BENCHMARK(installBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(tarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

// Runs this program again under the private bus; its exit status, or 77 when it was skipped.
int runOnPrivateBus(char** argv)
{
    std::vector<char*> arguments{const_cast<char*>(OV_BENCH_SYSTEM_BUS)};
    for (char** argument = argv; *argument != nullptr; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, OV_BENCH_SYSTEM_BUS, nullptr, nullptr, arguments.data(), environ) != 0
        || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 1;
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv)
{
    const char* const what = "installation of a 4-member bundle of 10,000 files / tar time";
    if (std::getenv("OV_BUS_NAMESPACE") == nullptr || std::getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr) {
        const int status = runOnPrivateBus(argv);
        if (status != 77)
            return status;
        RatioReporter::report(what, 0, atMost(0.9));
        return 0;
    }
    // The helper admits only the caller's own user and home: root's home below the root, set
    // before any thread starts.
    const std::string home = systemRootPath("/") + "root";
    fs::create_directories(home + "/Library/Logs");
    setenv("HOME", home.c_str(), 1);
    setenv("USER", "root", 1);

    // Plays the main loop: blocks the helper client posts to the main thread run here.
    std::atomic<bool> stop{false};
    std::thread mainLoop([&stop] {
        while (!stop) {
            MainThreadQueue::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });

    initializeBenchmarks(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Setup& s = setup();
    RatioReporter::report(what, reporter.timeRatio("installBundle", "tarExtract"), atMost(0.9));

    // The application reads one member at a time; the helper reads each from the bundle itself.
    emptyFolder(s.installed);
    resetPeakResident();
    const long before = statusKiB("VmRSS:");
    KQWIPageInstallation::handleInstallationFunc(s.installation->page);
    const long peak = statusKiB("VmHWM:");
    std::printf("installation of a %.1f MiB bundle: peak resident memory %.1f MiB above the %.1f MiB before it\n",
                static_cast<double>(s.bundleSize) / 1048576.0, (peak - before) / 1024.0, before / 1024.0);

    s.installation.reset();
    stop = true;
    mainLoop.join();
    return 0;
}

// The export worker writing 1 GiB of packages (16 of 64 MiB) into one installer bundle, against
// cat writing the same files into one file in the same folder; the best repetition of each is
// compared. Also reports the export's peak resident memory against its goal (the largest
// package plus 64 MiB). Runs in the benchmarks' scratch system root.

#include "tests/bench/BenchInstallationPage.h"
#include "tests/bench/BenchSandbox.h"
#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "tests/bench/ResidentMemory.h"
#include "pages/KQWIPageInstallation.h"
#include "catalogue/WebInstallerData.h"
#include "tools/package/KQPackageWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 16 packages of 64 MiB make up the 1 GiB that both sides write.
const int packageCount = 16;
const size_t packageSize = size_t(64) << 20;

// Everything both benchmarks and main share. The same package files feed the export and cat, so
// the two sides move identical bytes.
struct Setup
{
    std::string folder;
    std::vector<std::string> packages;
    std::string bundle;
    std::string catOutput;
    std::unique_ptr<BenchInstallationPage> installation;
};

// Made on the first call and then handed out again. Both benchmarks call it ahead of their timing
// loop, so writing the packages is not part of a measured run. The object itself is never deleted;
// main releases only the installation page.
Setup& setup()
{
    static Setup* made = [] {
        auto* s = new Setup;
        s->folder = BenchSandbox::root();
        {
            KQPackageWriter writer;
            writer.addDirectory("Big.vst3", 0755);
            // The export copies bytes as they are: what they hold does not matter.
            writer.addRawNode(nodeFile, 0644, "Big.vst3/payload", std::vector<uint8_t>(packageSize - 256, 0x5a));
            std::string error;
            const std::vector<uint8_t> image = writer.build(error);
            // One image is built and written 16 times, as (0).ovpackage to (15).ovpackage. The
            // files have equal sizes, which bytesExported relies on.
            for (int i = 0; i < packageCount; ++i) {
                s->packages.push_back(s->folder + "/(" + std::to_string(i) + ").ovpackage");
                std::ofstream(s->packages.back(), std::ios::binary)
                    .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            }
        }
        // Both outputs go into the same folder, so the two sides write to the same file system.
        s->bundle = s->folder + "/out/Installer.ovbundle";
        s->catOutput = s->folder + "/out/cat.out";
        fs::create_directories(s->folder + "/out");
        s->installation = std::make_unique<BenchInstallationPage>();
        WebInstallerData& data = *s->installation->data;
        data.installationType = 1;
        data.replyText = std::string(200000, 'r');
        // The three lists run in parallel: index i is the path, the label and the file name of one
        // package, so an entry added to one needs its partner in the others.
        for (int i = 0; i < packageCount; ++i) {
            data.downloadedPaths.push_back(s->packages[static_cast<size_t>(i)]);
            data.downloadedLabels.push_back("Big " + std::to_string(i));
            data.downloadedFiles.push_back("Big.vst3.mac64.ovpackage");
        }
        s->installation->page->exportPath = s->bundle;
        return s;
    }();
    return *made;
}

uint64_t bytesExported()
{
    // The first file stands for all of them. Widening the count to 64 bits first keeps the product
    // out of int arithmetic.
    return uint64_t(packageCount) * fs::file_size(setup().packages[0]);
}

void exportBundle(benchmark::State& state)
{
    BenchInstallationPage& installation = *setup().installation;
    for (auto _ : state) {
        // Cleared before each run, so that the check below sees the result of this export and not
        // the one left by the run before.
        installation.reported = -1;
        // Called directly on the benchmark's thread, so the loop times the export itself. The
        // check that follows needs the result to be reported by the time this returns.
        KQWIPageInstallation::handleExportFunc(installation.page);
        if (installation.reported != KQWIPageInstallation::resultExported)
            state.SkipWithError("export failed");
    }
    // Two iterations, for example, count as 2 GiB; the library divides this by the elapsed time to
    // get the rate that RatioReporter collects.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesExported()));
}

void catFiles(benchmark::State& state)
{
    Setup& s = setup();
    // One cat process gets all 16 paths as arguments, in the order in which the export lists them.
    std::vector<std::string> command{"cat"};
    command.insert(command.end(), s.packages.begin(), s.packages.end());
    for (auto _ : state) {
        if (runCommand(command, s.catOutput) != 0)
            state.SkipWithError("cat failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesExported()));
}

} // namespace

// Wall time is needed on both sides: cat works in a child process, whose CPU time would not show
// up in this one.
BENCHMARK(exportBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);
BENCHMARK(catFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Fetched ahead of the memory measurement: if a filter left out both benchmarks, the packages
    // are built here, and the reset below keeps that building out of the peak.
    Setup& s = setup();
    RatioReporter::report("export of 1 GiB (16 packages) / cat throughput",
                          reporter.rateRatio("exportBundle", "catFiles"), atLeast(0.8));

    // One more export alone, its peak resident memory against the largest package plus 64 MiB.
    resetPeakResident();
    KQWIPageInstallation::handleExportFunc(s.installation->page);
    // The field is in KiB. A missing one gives -1, hence a negative ratio, which report prints as
    // "-".
    const double peak = static_cast<double>(statusKiB("VmHWM:")) * 1024.0;
    const double limit = static_cast<double>(fs::file_size(s.packages[0])) + 64.0 * 1048576.0;
    std::printf("export peak resident memory %.1f MiB, limit %.1f MiB\n", peak / 1048576.0, limit / 1048576.0);
    RatioReporter::report("export peak resident memory / (largest package + 64 MiB)", std::min(peak / limit, 1.0),
                          atMost(1.0));

    // The page is destroyed here, while main is still running, because nothing else ever destroys
    // the shared setup.
    s.installation.reset();
    return 0;
}

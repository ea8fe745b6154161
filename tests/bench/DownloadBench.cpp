// A selection of 32 packages of 32 MiB each from the stand-in web service on loopback: the
// download page's worker (fetch, check and store each package in the private download folder)
// against one curl process fetching the same 32 URLs into files, in one run; reports the
// throughput ratio (ours / curl's; repetitions interleaved, the median of each side compared,
// since runs that write a GiB swing on a busy machine) and the worker's peak resident memory
// over the largest package plus 64 MiB.

#include "tests/bench/BenchSandbox.h"
#include "tests/bench/BenchSupport.h"
#include "tests/bench/BenchWebService.h"
#include "tests/bench/RatioReporter.h"
#include "pages/KQWIPageDownload.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "tools/package/KQPackageWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int packageCount = 32;
const uint64_t packageSize = uint64_t(32) << 20;

BenchWebService service;
std::unique_ptr<WebInstallerData> data;
std::unique_ptr<KQWIResources> resources;
KQWIPageDownload* page = nullptr;
uint64_t builtSize = 0;

std::string packageName(int i)
{
    return "Bench" + std::to_string(i) + ".vst3.mac64u2.ovpackage";
}

// One package of the full size with a payload that does not compress, served under 32 names.
bool servePackages()
{
    KQPackageWriter writer;
    writer.addDirectory("Bench.vst3", 0755);
    writer.addRawNode(nodeFile, 0644, "Bench.vst3/payload", noiseBytes(packageSize - 256));
    std::string error;
    const std::vector<uint8_t> image = writer.build(error);
    if (image.empty())
        return false;
    builtSize = image.size();
    const std::string first = service.filesFolder + "/" + packageName(0);
    std::ofstream(first, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::error_code failed;
    for (int i = 1; i < packageCount; ++i)
        fs::create_hard_link(first, service.filesFolder + "/" + packageName(i), failed);
    return !failed;
}

// The selection: one VST3 product per package, all offered by the one location.
void makeCatalogue()
{
    data = std::make_unique<WebInstallerData>(nullptr, nullptr);
    DownloadLocation location;
    location.id = 0;
    std::strncpy(location.host, service.host.c_str(), sizeof location.host - 1);
    std::strncpy(location.folder, "/", sizeof location.folder - 1);
    data->downloadLocations.push_back(location);
    data->fileInfoMaps.emplace_back();
    data->vendors.emplace_back(1, "Orvanta");
    data->formats.emplace_back(3, "VST3", "vst3").selected = true;
    for (int i = 0; i < packageCount; ++i) {
        const std::string base = "Bench" + std::to_string(i);
        Product& product = data->products.emplace_back(i + 1, base.c_str(), base.c_str(), false, true, 1);
        product.packageBaseNames = {base};
        product.formatIds = {3};
        product.downloadLocation = &data->downloadLocations[0];
        product.selected = true;
        FileInfoEntry entry;
        entry.Package = packageName(i);
        entry.Size = builtSize;
        data->fileInfoMaps[0][base][entry.Package] = entry;
    }
    resources = std::make_unique<KQWIResources>();
    page = new KQWIPageDownload(nullptr, VSTGUI::CRect(0, 0, 1100, 700), 6, resources.get(), nullptr);
    page->data = data.get();
}

// One run of the page's worker, with the editor's idle cadence; true when every package was
// stored.
bool download()
{
    data->downloadedFiles.clear();
    data->downloadedLabels.clear();
    data->downloadedPaths.clear();
    page->setVisible(true, nullptr);
    while (!page->completeView->isVisible() || page->workers.running() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        page->doIdleThings();
    }
    return data->downloadedPaths.size() == static_cast<size_t>(packageCount);
}

// The largest resident size since the last reset, in bytes; the reset is /proc's "5".
uint64_t peakResident(bool reset)
{
    if (reset) {
        std::ofstream("/proc/self/clear_refs") << "5";
        return 0;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    }
    return 0;
}

void kitloomDownload(benchmark::State& state)
{
    for (auto _ : state) {
        if (!download()) {
            state.SkipWithError("the worker did not store every package");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packageCount * builtSize));
}

void curlDownload(benchmark::State& state)
{
    const std::string folder = BenchSandbox::root() + "/curl";
    fs::create_directories(folder);
    std::vector<std::string> command = {"curl", "-s", "--cacert", service.caFile};
    for (int i = 0; i < packageCount; ++i) {
        command.push_back("-o");
        command.push_back(folder + "/" + std::to_string(i) + ".ovpackage");
        command.push_back("https://" + service.host + "/" + packageName(i));
    }
    for (auto _ : state) {
        if (runCommand(command) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packageCount * builtSize));
}

bool setUp()
{
    BenchSandbox::root();
    if (!service.start() || !servePackages())
        return false;
    makeCatalogue();
    return true;
}

void tearDown()
{
    page->stopAndWaitForWorkers();
    page->forget();
    data.reset();
    service.stop();
}

} // namespace

BENCHMARK(kitloomDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(curlDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "download_bench: cannot start the web service or serve the packages\n");
        service.stop();
        return 1;
    }
    // The right bytes first, and the memory of one whole run: a fast wrong answer measures nothing.
    peakResident(true);
    const bool stored = download();
    const uint64_t peak = peakResident(false);
    std::ifstream served(service.filesFolder + "/" + packageName(0), std::ios::binary);
    std::ifstream written(data->downloadedPaths.empty() ? std::string() : data->downloadedPaths.back(),
                          std::ios::binary);
    const bool same = std::equal(std::istreambuf_iterator<char>(served), std::istreambuf_iterator<char>(),
                                 std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    if (!stored || !same) {
        std::fprintf(stderr, "download_bench: the download is wrong\n");
        tearDown();
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    tearDown();
    const double ratio = reporter.medianRateRatio("kitloomDownload", "curlDownload");
    const double limit = static_cast<double>(builtSize + (uint64_t(64) << 20));
    std::printf("32 packages of 32 MiB over loopback TLS: best download worker %.0f MiB/s, best curl %.0f MiB/s;"
                " peak resident memory %.1f MiB\n",
                reporter.rate["kitloomDownload"] / (1 << 20), reporter.rate["curlDownload"] / (1 << 20),
                static_cast<double>(peak) / (1 << 20));
    RatioReporter::report("32 x 32 MiB download, checked and stored, worker / curl into files (median of 5)", ratio,
                          atLeast(1.0));
    RatioReporter::report("peak resident memory of a run / (largest package + 64 MiB)",
                          static_cast<double>(peak) / limit, atMost(1.0));
    return ratio > 0 ? 0 : 1;
}

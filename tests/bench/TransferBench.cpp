// A 512 MiB download from the stand-in web service on loopback: KQDownload into a preallocated
// KQData against "curl -s -o /dev/null" of the same URL, in one run; prints the throughput ratio
// (ours / curl's). KQDownload reports progress every 32768 bytes, as for a package. Repetitions
// are interleaved and the best of each is compared.

#include "tests/bench/BenchInputs.h"
#include "tests/bench/BenchWebService.h"
#include "tests/bench/RatioReporter.h"
#include "services/KQDownload.h"

#include "base/KQData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

const uint64_t fileSize = uint64_t(512) << 20;
const size_t blockSize = size_t(1) << 20;

BenchWebService service;
std::string url;

bool startService()
{
    if (!service.start())
        return false;
    const std::vector<uint8_t> bytes = noise(blockSize);
    std::ofstream out(service.filesFolder + "/big.bin", std::ios::binary);
    for (uint64_t written = 0; written < fileSize; written += blockSize)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    url = "https://" + service.host + "/big.bin";
    return static_cast<bool>(out.flush());
}

// Progress as the download page takes it: under a lock, every segment.
struct Progress
{
    std::mutex mutex;
    uint64_t stored = 0;

    static void report(uint64_t total, void* args)
    {
        Progress* progress = static_cast<Progress*>(args);
        std::lock_guard<std::mutex> lock(progress->mutex);
        progress->stored = total;
    }
};

bool fetch(KQData& target)
{
    KQDownload download(service.host, "/big.bin", "TransferBench/1.0", "application/octet-stream");
    Progress progress;
    return download.getFile(&target, Progress::report, &progress, 32768, 30, KQDownload::GET, "")
           && progress.stored == fileSize;
}

void kqDownload(benchmark::State& state)
{
    KQData target(fileSize);
    for (auto _ : state) {
        if (!fetch(target)) {
            state.SkipWithError("KQDownload failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void curlCommand(benchmark::State& state)
{
    for (auto _ : state) {
        if (runProgram({"curl", "-s", "-o", "/dev/null", "--cacert", service.caFile, url}) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

} // namespace

BENCHMARK(kqDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(curlCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv)
{
    initializeInterleaved(argc, argv);
    if (!startService()) {
        std::fprintf(stderr, "transfer_bench: cannot start the web service\n");
        return 1;
    }
    // The right bytes first: a fast wrong answer measures nothing.
    {
        KQData target(fileSize);
        const std::vector<uint8_t> bytes = noise(blockSize);
        if (!fetch(target) || std::memcmp(target.getPtr(), bytes.data(), blockSize) != 0
            || std::memcmp(target.getPtr() + fileSize - blockSize, bytes.data(), blockSize) != 0) {
            std::fprintf(stderr, "transfer_bench: the download is wrong\n");
            return 1;
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    service.stop();
    const double ours = reporter.rate["kqDownload"];
    const double reference = reporter.rate["curlCommand"];
    if (ours <= 0 || reference <= 0)
        return 1;
    std::printf("512 MiB over loopback TLS: KQDownload %.0f MiB/s, curl %.0f MiB/s, ratio %.3f\n",
                ours / (1 << 20), reference / (1 << 20), ours / reference);
    return 0;
}

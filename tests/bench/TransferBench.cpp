// A 512 MiB download from the stand-in web service on loopback: KQDownload into a preallocated
// KQData against "curl -s -o /dev/null" of the same URL, in one run; reports the throughput ratio
// (ours / curl's). KQDownload reports progress every 32768 bytes, as for a package. Repetitions
// are interleaved; single transfers swing widely on a busy machine, so the median of each side
// is compared.

#include "tests/bench/BenchSupport.h"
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
    const std::vector<uint8_t> bytes = noiseBytes(blockSize);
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
        if (runCommand({"curl", "-s", "-o", "/dev/null", "--cacert", service.caFile, url}) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

} // namespace

BENCHMARK(kqDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(curlCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    if (!startService()) {
        std::fprintf(stderr, "transfer_bench: cannot start the web service\n");
        return 1;
    }
    // The right bytes first: a fast wrong answer measures nothing.
    {
        KQData target(fileSize);
        const std::vector<uint8_t> bytes = noiseBytes(blockSize);
        if (!fetch(target) || std::memcmp(target.getPtr(), bytes.data(), blockSize) != 0
            || std::memcmp(target.getPtr() + fileSize - blockSize, bytes.data(), blockSize) != 0) {
            std::fprintf(stderr, "transfer_bench: the download is wrong\n");
            return 1;
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    service.stop();
    const double ratio = reporter.medianRateRatio("kqDownload", "curlCommand");
    std::printf("512 MiB over loopback TLS: best KQDownload %.0f MiB/s, best curl %.0f MiB/s\n",
                reporter.rate["kqDownload"] / (1 << 20), reporter.rate["curlCommand"] / (1 << 20));
    RatioReporter::report("512 MiB download throughput, KQDownload / curl (median of 7)", ratio, atLeast(0.9));
    return ratio > 0 ? 0 : 1;
}

// Downloads from the stand-in web service on loopback, each against curl in the same run:
//   512 MiB, KQDownload into a preallocated KQData    vs "curl -s -o /dev/null" of the same URL
//   64 MiB, KQDownload appending to an empty KQData     vs libcurl appending to a string in memory
// and reports the throughput ratios (ours / curl's). KQDownload reports progress every 32768
// bytes for the package-sized download, as for a package; the appended reply, like a catalogue
// reply, has no progress callback. A KQDownload takes the connection an earlier one left, as the
// application's transfers do, and so does the libcurl reference; every curl command makes its
// own. Repetitions are interleaved; single transfers swing widely on a busy machine, so the
// median of each side is compared.

#include "tests/bench/BenchSupport.h"
#include "tests/bench/BenchWebService.h"
#include "tests/bench/RatioReporter.h"
#include "services/KQDownload.h"

#include "base/KQData.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

const uint64_t fileSize = uint64_t(512) << 20;
const uint64_t replySize = uint64_t(64) << 20;
const size_t blockSize = size_t(1) << 20;

BenchWebService service;
std::string url;
std::string replyUrl;
// curlMemory's, made in main.
CURL* memoryHandle = nullptr;

bool writeNoise(const std::string& path, uint64_t size)
{
    const std::vector<uint8_t> bytes = noiseBytes(blockSize);
    std::ofstream out(path, std::ios::binary);
    for (uint64_t written = 0; written < size; written += blockSize)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool startService()
{
    if (!service.start())
        return false;
    url = "https://" + service.host + "/big.bin";
    replyUrl = "https://" + service.host + "/reply.bin";
    return writeNoise(service.filesFolder + "/big.bin", fileSize)
           && writeNoise(service.filesFolder + "/reply.bin", replySize);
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
    // Success needs both a true result and a last progress report equal to the full size, so a
    // download cut short does not count.
    return download.getFile(&target, Progress::report, &progress, 32768, 30, KQDownload::GET, "")
           && progress.stored == fileSize;
}

void kqDownload(benchmark::State& state)
{
    // Allocated once outside the loop, so the measured time does not include creating the buffer.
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

// A reply of a size the caller does not know: the buffer grows as the chunks come.
bool fetchReply(KQData& target)
{
    KQDownload download(service.host, "/reply.bin", "TransferBench/1.0", "application/octet-stream");
    return download.getFile(&target, nullptr, nullptr, 32768, 30, KQDownload::GET, "") && target.getSize() == replySize;
}

void kqDownloadGrowing(benchmark::State& state)
{
    for (auto _ : state) {
        KQData target;
        if (!fetchReply(target)) {
            state.SkipWithError("KQDownload of the reply failed");
            return;
        }
        benchmark::DoNotOptimize(target.getPtr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replySize));
}

size_t appendToString(char* bytes, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(bytes, size * count);
    return size * count;
}

// libcurl's own way to a reply in memory: a write callback appending to a string, on the one
// handle of the run, so that a transfer takes the connection the last one left, as KQDownload's
// do.
void curlMemory(benchmark::State& state)
{
    for (auto _ : state) {
        std::string reply;
        curl_easy_setopt(memoryHandle, CURLOPT_URL, replyUrl.c_str());
        curl_easy_setopt(memoryHandle, CURLOPT_CAINFO, service.caFile.c_str());
        curl_easy_setopt(memoryHandle, CURLOPT_WRITEFUNCTION, appendToString);
        curl_easy_setopt(memoryHandle, CURLOPT_WRITEDATA, &reply);
        const CURLcode result = curl_easy_perform(memoryHandle);
        if (result != CURLE_OK || reply.size() != replySize) {
            state.SkipWithError("libcurl failed");
            return;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replySize));
}

} // namespace

BENCHMARK(kqDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(curlCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(kqDownloadGrowing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(curlMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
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
        KQData reply;
        if (!fetchReply(reply) || std::memcmp(reply.getPtr(), bytes.data(), blockSize) != 0
            || std::memcmp(reply.getPtr() + replySize - blockSize, bytes.data(), blockSize) != 0) {
            std::fprintf(stderr, "transfer_bench: the appended reply is wrong\n");
            return 1;
        }
    }
    memoryHandle = curl_easy_init();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    curl_easy_cleanup(memoryHandle);
    service.stop();
    const double ratio = reporter.medianRateRatio("kqDownload", "curlCommand");
    std::printf("512 MiB over loopback TLS: best KQDownload %.0f MiB/s, best curl %.0f MiB/s\n",
                reporter.rate["kqDownload"] / (1 << 20), reporter.rate["curlCommand"] / (1 << 20));
    RatioReporter::report("512 MiB download throughput, KQDownload / curl (median of 7)", ratio, atLeast(1.0));
    const double replyRatio = reporter.medianRateRatio("kqDownloadGrowing", "curlMemory");
    std::printf("64 MiB reply into memory: best KQDownload %.0f MiB/s, best libcurl %.0f MiB/s\n",
                reporter.rate["kqDownloadGrowing"] / (1 << 20), reporter.rate["curlMemory"] / (1 << 20));
    RatioReporter::report("64 MiB reply into memory, KQDownload into a growing KQData / libcurl (median of 7)",
                          replyRatio, atLeast(0.9));
    curl_global_cleanup();
    return ratio > 0 ? 0 : 1;
}

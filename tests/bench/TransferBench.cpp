// A 512 MiB download from the stand-in web service on loopback: KQDownload into a preallocated
// KQData against "curl -s -o /dev/null" of the same URL, in one run; reports the throughput ratio
// (ours / curl's). KQDownload reports progress every 32768 bytes, as for a package. Repetitions
// are interleaved; single transfers swing widely on a busy machine, so the median of each side
// is compared.

#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "services/KQDownload.h"

#include "base/KQData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const uint64_t fileSize = uint64_t(512) << 20;
const size_t blockSize = size_t(1) << 20;

struct Service
{
    std::string folder;
    std::string caFile;
    std::string host;
    std::string url;
    pid_t pid = -1;
};

Service service;

int run(const std::vector<std::string>& arguments, pid_t* started = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    if (started != nullptr) {
        *started = pid;
        return 0;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool startService()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kqtransfer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    service.folder = pattern;
    const std::string files = service.folder + "/files";
    std::filesystem::create_directories(files);
    if (run({"bash", KQ_MAKE_CERTS, service.folder + "/certs"}) != 0)
        return false;
    service.caFile = service.folder + "/certs/ca.pem";
    {
        const std::vector<uint8_t> bytes = noiseBytes(blockSize);
        std::ofstream out(files + "/big.bin", std::ios::binary);
        for (uint64_t written = 0; written < fileSize; written += blockSize)
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    const std::string portFile = service.folder + "/port";
    if (run({KQ_WEBSERVICE_PROGRAM, "--cert", service.folder + "/certs/server.pem", "--key",
             service.folder + "/certs/server.key", "--files", files, "--port-file", portFile},
            &service.pid)
        != 0)
        return false;
    for (int i = 0; i < 200 && !std::filesystem::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(portFile);
    int port = 0;
    if (!(in >> port) || port <= 0)
        return false;
    service.host = "localhost:" + std::to_string(port);
    service.url = "https://" + service.host + "/big.bin";
    setenv("OV_TRUST_ANCHOR", service.caFile.c_str(), 1);
    return true;
}

void stopService()
{
    if (service.pid > 0) {
        kill(service.pid, SIGTERM);
        waitpid(service.pid, nullptr, 0);
    }
    std::error_code ignored;
    if (!service.folder.empty())
        std::filesystem::remove_all(service.folder, ignored);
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
        if (run({"curl", "-s", "-o", "/dev/null", "--cacert", service.caFile, service.url}) != 0) {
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
        stopService();
        return 1;
    }
    // The right bytes first: a fast wrong answer measures nothing.
    {
        KQData target(fileSize);
        const std::vector<uint8_t> bytes = noiseBytes(blockSize);
        if (!fetch(target) || std::memcmp(target.getPtr(), bytes.data(), blockSize) != 0
            || std::memcmp(target.getPtr() + fileSize - blockSize, bytes.data(), blockSize) != 0) {
            std::fprintf(stderr, "transfer_bench: the download is wrong\n");
            stopService();
            return 1;
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    stopService();
    const double ratio = reporter.medianRateRatio("kqDownload", "curlCommand");
    std::printf("512 MiB over loopback TLS: best KQDownload %.0f MiB/s, best curl %.0f MiB/s\n",
                reporter.rate["kqDownload"] / (1 << 20), reporter.rate["curlCommand"] / (1 << 20));
    RatioReporter::report("512 MiB download throughput, KQDownload / curl (median of 7)", ratio, atLeast(0.9));
    return ratio > 0 ? 0 : 1;
}

// MD5 of KQCrypto against OpenSSL's EVP MD5 on the same 256 MiB buffer, in one run; reports
// the throughput ratio (ours / OpenSSL's). The repetitions of both are interleaved and the best
// of each is compared, so that load from other processes disturbs the ratio little.

#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "base/KQCrypto.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t bufferSize = size_t(256) << 20;

const std::vector<uint8_t>& buffer()
{
    static const std::vector<uint8_t> bytes = noiseBytes(bufferSize);
    return bytes;
}

void kqMd5(benchmark::State& state)
{
    const std::vector<uint8_t>& data = buffer();
    KQCrypto::md5Context context{};
    for (auto _ : state) {
        KQCrypto::md5(data.data(), data.size(), &context);
        benchmark::DoNotOptimize(context.digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void opensslMd5(benchmark::State& state)
{
    const std::vector<uint8_t>& data = buffer();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

} // namespace

BENCHMARK(kqMd5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(opensslMd5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    // Same digest first: a fast wrong answer measures nothing.
    KQCrypto::md5Context context{};
    KQCrypto::md5(buffer().data(), buffer().size(), &context);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(buffer().data(), buffer().size(), digest, &length, EVP_md5(), nullptr);
    if (length != 16 || std::memcmp(digest, context.digest, 16) != 0) {
        std::fprintf(stderr, "md5_bench: the digests differ\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("MD5 throughput: KQCrypto %.0f MiB/s, OpenSSL %.0f MiB/s\n", reporter.rate["kqMd5"] / (1 << 20),
                reporter.rate["opensslMd5"] / (1 << 20));
    RatioReporter::report("MD5 throughput, KQCrypto / OpenSSL", reporter.rateRatio("kqMd5", "opensslMd5"),
                          atLeast(0.85));
    return 0;
}

// The package functions against references measured in the same run, each pair interleaved,
// the best repetition of each compared:
//   verifyPackage of a 256 MiB package      vs OpenSSL's MD5 over the same bytes
//   KQLZCodec::unpack of 256 MiB of program code and data  vs memcpy of the decoded size
//   installPackage of 10,000 small files    vs GNU tar extracting the same tree (uncompressed)

#include "tests/bench/BenchSupport.h"
#include "tests/bench/RatioReporter.h"
#include "tools/package/KQPackageWriter.h"
#include "base/KQData.h"
#include "base/KQLZCodec.h"
#include "base/KQWIDataHelper.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

const size_t bigSize = size_t(256) << 20;
const int smallFiles = 10000;

// Built on the first call and kept for the whole process. verifyPackage and opensslMd5 both read
// this one image, so their rates refer to the same bytes.
const std::vector<uint8_t>& bigPackage()
{
    static const std::vector<uint8_t> image = [] {
        KQPackageWriter writer;
        writer.addDirectory("Big.vst3", 0755);
        writer.addRawNode(nodeFile, 0644, "Big.vst3/payload", noiseBytes(bigSize - 256));
        std::string error;
        return writer.build(error);
    }();
    return image;
}

// Shared libraries of this machine, one after another: real code, symbol tables and data,
// as a plug-in binary holds them.
const KQData& programStream()
{
    // Packed once, on the first call, and never freed. The unpack benchmark asks for it before its
    // loop, so neither reading the libraries nor packing them counts as unpacking time.
    static KQData* stream = [] {
        std::vector<uint8_t> content;
        content.reserve(bigSize);
        std::error_code code;
        // With the error code, a folder that cannot be opened yields an empty range instead of an
        // exception.
        for (const auto& entry : fs::recursive_directory_iterator("/usr/lib/x86_64-linux-gnu", code)) {
            // Tested before a file is read, so the last library may carry the content past 256
            // MiB.
            if (content.size() >= bigSize)
                break;
            // Searching for ".so" anywhere in the path also accepts versioned names such as
            // libz.so.1, which a test of the extension would miss.
            if (!entry.is_regular_file(code) || entry.path().string().find(".so") == std::string::npos)
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            content.insert(content.end(), bytes.begin(), bytes.end());
        }
        // Brings the content to exactly 256 MiB: an overrun is cut off and a shortfall is filled
        // with zeros. The unpack rate counts bigSize bytes per iteration and depends on this.
        content.resize(bigSize);
        KQData input(content.size());
        std::memcpy(input.getPtr(), content.data(), content.size());
        KQData* packed = new KQData();
        const auto start = std::chrono::steady_clock::now();
        KQLZCodec codec;
        codec.pack(&input, packed, nullptr, nullptr, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("pack of 256 MiB: %.1f s (%.0f MiB/s), stream %.1f%% of the input\n", seconds, 256 / seconds,
                    100.0 * static_cast<double>(packed->getSize()) / static_cast<double>(bigSize));
        return packed;
    }();
    return *stream;
}

// The same tree in two forms: a package held in memory for installPackage and an archive on disk
// for tar. The folder also receives what both of them extract, and main removes it at the end.
struct SmallTree
{
    std::string folder;
    std::vector<uint8_t> package;
    std::string tarFile;
};

// Built once, on first use. A failure aborts the program, since without the tree there is nothing
// to compare and the callers have no error to look at.
const SmallTree& smallTree()
{
    static const SmallTree tree = [] {
        SmallTree made;
        made.folder = makeScratchFolder();
        if (made.folder.empty())
            std::abort();
        const std::string source = made.folder + "/source";
        // Both the package and the archive are made from this one source tree, so each side
        // creates the same 10,000 files.
        writePresets(source + "/Presets.bundle", smallFiles);
        KQPackageWriter writer;
        std::string error;
        if (!writer.addTree(source, error))
            std::abort();
        made.package = writer.build(error);
        made.tarFile = made.folder + "/tree.tar";
        // Changing into the source folder and archiving "." keeps the names relative, so they
        // unpack directly under any target. No compression option is given, so tar spends no time
        // on decoding.
        if (runCommand({"tar", "-cf", made.tarFile, "-C", source, "."}) != 0)
            std::abort();
        return made;
    }();
    return tree;
}

// Inside the loop the qualified name picks the function of KQWIDataHelper, not this benchmark of
// the same name.
void verifyPackage(benchmark::State& state)
{
    const std::vector<uint8_t>& image = bigPackage();
    for (auto _ : state) {
        if (!KQWIDataHelper::verifyPackage(image.data(), image.size()))
            state.SkipWithError("verifyPackage failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

// The reference for verifyPackage: a single MD5 pass over the whole image, headers included, with
// the digest kept alive so that the work cannot be optimized away.
void opensslMd5(benchmark::State& state)
{
    const std::vector<uint8_t>& image = bigPackage();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(image.data(), image.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void unpack(benchmark::State& state)
{
    // The codec takes a pointer to non-const data, hence the cast. All iterations read this one
    // shared stream, so it has to stay unchanged.
    KQData& stream = const_cast<KQData&>(programStream());
    KQLZCodec codec;
    for (auto _ : state) {
        // A new output for each iteration, so allocating the decoded buffer is part of the
        // measured time.
        KQData output;
        if (!codec.unpack(&stream, &output))
            state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(output.getPtr());
    }
    // Counts decoded bytes, not the smaller packed size, which makes the rate comparable with that
    // of copy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bigSize));
}

// The decoder fills a fresh buffer; so does the reference.
void copy(benchmark::State& state)
{
    // Made before the loop, so only allocating the output and copying into it are timed.
    const std::vector<uint8_t> source = noiseBytes(bigSize);
    for (auto _ : state) {
        KQData output(bigSize);
        std::memcpy(output.getPtr(), source.data(), bigSize);
        benchmark::DoNotOptimize(output.getPtr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bigSize));
}

void installPackage(benchmark::State& state)
{
    const SmallTree& tree = smallTree();
    const std::string target = tree.folder + "/installed";
    for (auto _ : state) {
        // Clearing out the files of the previous iteration is left out of the timing; only
        // creating them anew is measured.
        state.PauseTiming();
        emptyFolder(target);
        state.ResumeTiming();
        if (!KQWIDataHelper::installPackage(tree.package.data(), tree.package.size(), target))
            state.SkipWithError("installPackage failed");
    }
    // Rated in files rather than bytes: two iterations count as 20,000 items. timeRatio can turn
    // these rates into times because tarExtract counts the same number per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * smallFiles));
}

void tarExtract(benchmark::State& state)
{
    // Takes the same steps as installPackage in a folder of its own, so neither side meets files
    // of the other. Starting the tar process is part of its time.
    const SmallTree& tree = smallTree();
    const std::string target = tree.folder + "/extracted";
    for (auto _ : state) {
        state.PauseTiming();
        emptyFolder(target);
        state.ResumeTiming();
        if (runCommand({"tar", "-xf", tree.tarFile, "-C", target}) != 0)
            state.SkipWithError("tar failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * smallFiles));
}

} // namespace

// Each pair uses the same time settings. Wall time matters most for tar, which runs as a child
// process and would hardly register in this process's CPU time.
BENCHMARK(verifyPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(opensslMd5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(unpack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(copy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(installPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(tarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

int main(int argc, char** argv)
{
    initializeBenchmarks(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Decimal megabytes here. A benchmark that a filter left out shows as 0.
    std::printf("unpack %.0f MB/s, memcpy %.0f MB/s\n", reporter.rate["unpack"] / 1e6, reporter.rate["copy"] / 1e6);
    RatioReporter::report("verifyPackage / OpenSSL MD5 throughput", reporter.rateRatio("verifyPackage", "opensslMd5"),
                          atLeast(0.9));
    RatioReporter::report("kq77 unpack / memcpy throughput", reporter.rateRatio("unpack", "copy"), atLeast(0.35));
    // A time ratio, so smaller is better: 20,000 files/s against tar's 14,000 gives 0.7, just at
    // the goal.
    RatioReporter::report("installPackage time / tar time, 10,000 files",
                          reporter.timeRatio("installPackage", "tarExtract"), atMost(0.7));
    if (reporter.rate.count("installPackage") != 0 || reporter.rate.count("tarExtract") != 0) {
        std::error_code ignored;
        fs::remove_all(smallTree().folder, ignored);
    }
    return 0;
}

/*
 * Shared groundwork for the benchmark programs: flags, repeatable test data, scratch folders and
 * child processes. Generated data depends only on the arguments, so runs can be compared. Process
 * failures come back as -1 instead of exceptions, and runCommand is startCommand followed by a
 * wait.
 */
#include "tests/bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

void initializeBenchmarks(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, ahead of the user's flags, because the last setting of
    // a flag counts. Needs argc of at least 1.
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
}

std::vector<uint8_t> noiseBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The seed must not be zero: xorshift would then yield zeros for ever.
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

std::string makeScratchFolder()
{
    std::error_code failed;
    std::string pattern = (fs::temp_directory_path(failed) / "kqbench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so pattern is the result afterwards.
    if (failed || mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

void emptyFolder(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
    fs::create_directories(path, ignored);
}

void writePresets(const std::string& folder, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string bank = folder + "/Bank" + std::to_string(i / 100);
        // The first preset of each hundred makes the folder: preset 250 goes to Bank2, made at
        // 200.
        if (i % 100 == 0)
            fs::create_directories(bank);
        text = "<preset id=\"" + std::to_string(i) + "\">";
        // Sizes vary with the index: preset 59 gets 99 parameters, preset 60 gets 40 again.
        for (int k = 0; k < 40 + i % 60; ++k)
            text += "<param n=\"" + std::to_string(k) + "\" v=\"" + std::to_string((i * 31 + k * 7) % 1000) + "\"/>";
        std::ofstream(bank + "/preset" + std::to_string(i) + ".xml") << text;
    }
}

pid_t startCommand(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // The spawn call returns an error number, zero meaning started.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

int runCommand(const std::vector<std::string>& arguments, const std::string& output)
{
    const pid_t pid = startCommand(arguments, output);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

#include "tests/bench/BenchWebService.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static pid_t spawn(const std::vector<std::string>& arguments)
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
    return failed == 0 ? pid : -1;
}

int runCommand(const std::vector<std::string>& arguments)
{
    const pid_t pid = spawn(arguments);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

BenchWebService::~BenchWebService()
{
    stop();
}

bool BenchWebService::start()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kqbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    folder = pattern;
    filesFolder = folder + "/files";
    std::filesystem::create_directories(filesFolder);
    if (runCommand({"bash", KQ_MAKE_CERTS, folder + "/certs"}) != 0)
        return false;
    caFile = folder + "/certs/ca.pem";
    const std::string portFile = folder + "/port";
    pid = spawn({KQ_WEBSERVICE_PROGRAM, "--cert", folder + "/certs/server.pem", "--key", folder + "/certs/server.key",
                 "--files", filesFolder, "--port-file", portFile});
    if (pid < 0)
        return false;
    for (int i = 0; i < 200 && !std::filesystem::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(portFile);
    int port = 0;
    if (!(in >> port) || port <= 0)
        return false;
    host = "localhost:" + std::to_string(port);
    setenv("OV_TRUST_ANCHOR", caFile.c_str(), 1);
    return true;
}

void BenchWebService::stop()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
    folder.clear();
}

/*
 * Runs a local HTTPS service as a child process for as long as the object needs it. The service
 * announces its port through a file, which start() polls for before publishing the address and
 * certificate. A start() that fails part-way leaves its folder and process to stop(), which the
 * destructor also calls.
 */
#include "tests/bench/BenchWebService.h"

#include "tests/bench/BenchSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

BenchWebService::~BenchWebService()
{
    stop();
}

bool BenchWebService::start()
{
    folder = makeScratchFolder();
    if (folder.empty())
        return false;
    filesFolder = folder + "/files";
    std::filesystem::create_directories(filesFolder);
    if (runCommand({"bash", KQ_MAKE_CERTS, folder + "/certs"}) != 0)
        return false;
    caFile = folder + "/certs/ca.pem";
    const std::string portFile = folder + "/port";
    pid = startCommand({KQ_WEBSERVICE_PROGRAM, "--cert", folder + "/certs/server.pem", "--key",
                        folder + "/certs/server.key", "--files", filesFolder, "--port-file", portFile});
    if (pid < 0)
        return false;
    // Waits up to 200 times 50 ms, about 10 seconds.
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
        // Resetting the id and the folder name makes a second stop() do nothing.
        pid = -1;
    }
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
    folder.clear();
}

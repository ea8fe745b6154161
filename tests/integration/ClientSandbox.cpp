#include "tests/integration/ClientSandbox.h"

#include "base/KQVersion.h"
#include "base/Logger.h"
#include "platform/foundation/MainThreadQueue.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

ClientSandbox::~ClientSandbox()
{
    leave();
}

bool ClientSandbox::enter(const std::string& logName)
{
    const char* systemRoot = std::getenv("OV_SYSTEM_ROOT");
    if (systemRoot == nullptr || *systemRoot == '\0' || std::getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr)
        return false;
    root = systemRoot;
    home = root + "/root";
    std::filesystem::create_directories(home + "/Library/Logs");
    // HOME is set before the log path is created and before the thread starts, as changing the
    // environment is not safe while other threads read it.
    setenv("HOME", home.c_str(), 1);
    setenv("USER", "root", 1);
    Logger* logger = Logger::getInstance();
    logger->appName = logName;
    logger->version = OV_VERSION;
    logger->createLogPath();
    mainLoop = std::thread([this] {
        while (!stopMainLoop) {
            MainThreadQueue::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    return true;
}

void ClientSandbox::leave()
{
    stopMainLoop = true;
    if (!mainLoop.joinable())
        return;
    mainLoop.join();
    // Blocks posted after the thread's last round would otherwise be lost; they run here, on the
    // calling thread.
    MainThreadQueue::drain();
}

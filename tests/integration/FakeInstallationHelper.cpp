// A helper that misbehaves on purpose, for the helper client's tests. Installed in place of the
// real one and started by the bus; what it does comes from the file <system root>/fake-helper-mode:
//   version <text>   answers the version with <text> and every command with nil
//   silent           never answers anything
//   slow <ms>        answers the required version and the repair at once, an installation
//                    after <ms> milliseconds
//   late <ms>        answers as the real one would, each call after <ms> milliseconds
#include "helper/InstallationHelperProtocol.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/xpc/XPCListener.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class FakeHelper : public XPCListenerDelegate
{
public:
    std::string mode;
    std::string argument;

    bool shouldAcceptNewConnection(XPCListener&, const XPCCaller&) override { return true; }

    void handleCall(const XPCCaller&, const std::string& method, const std::vector<XPCValue>&, XPCReply reply) override
    {
        if (mode == "silent") {
            // Kept, since a reply dropped unanswered would send an error.
            std::lock_guard<std::mutex> guard(mutex);
            unanswered.push_back(std::move(reply));
            return;
        }
        if (mode == "late")
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argument)));
        if (method == kGetVersionMethod) {
            reply({mode == "version" ? argument : std::string(kInstallationHelperVersion)});
            return;
        }
        if (mode == "slow" && method == kInstallPackageMethod)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argument)));
        reply({XPCError{}});
    }

private:
    std::mutex mutex;
    std::vector<XPCReply> unanswered;
};

} // namespace

int main()
{
    FakeHelper fake;
    std::ifstream file(systemRootPath("/fake-helper-mode"));
    std::string line;
    std::getline(file, line);
    std::istringstream words(line);
    words >> fake.mode >> fake.argument;

    XPCListener listener(kInstallationHelperServiceName);
    listener.setDelegate(&fake);
    listener.setExportedInterface(installationHelperInterface());
    if (!listener.resume())
        return 1;
    listener.run();
    return 0;
}

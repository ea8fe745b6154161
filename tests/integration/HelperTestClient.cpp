// A client of the helper for the integration tests; one command per run, results on standard
// output, one line each:
//   version
//   install <package> <root> <size> <offset> <user> <home> [auth]
//   exchange <package> <app name> <old name> <app folder> <user> [auth]
//   repair <data cache> <saved state> <app folder> <old name> <user> [auth]
//   external-form              prints this process's external form in hex, then waits for stdin
//   setup-rights               creates the missing rights
//   bless                      installs the helper from this program's bundle
// [auth] is "own" (default), "hex:<bytes>" or "size:<n>" (n zero bytes).
#include "helper/InstallationHelperProtocol.h"
#include "helper/InstallationHelperShared.h"
#include "base/KQCrypto.h"
#include "platform/security/Authorization.h"
#include "platform/servicemanagement/ServiceManagement.h"
#include "platform/xpc/XPCConnection.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

static std::vector<uint8_t> ownForm(AuthorizationRef authorization)
{
    AuthorizationExternalForm form{};
    AuthorizationMakeExternalForm(authorization, &form);
    return std::vector<uint8_t>(form.bytes, form.bytes + sizeof form.bytes);
}

static std::vector<uint8_t> fromHex(const std::string& text)
{
    std::vector<uint8_t> bytes(text.size() / 2);
    bytes.resize(KQCrypto::decodeHex(text.c_str(), bytes.data(), bytes.size()));
    return bytes;
}

static std::vector<uint8_t> authorizationFor(const std::string& choice, AuthorizationRef authorization)
{
    if (choice.rfind("hex:", 0) == 0)
        return fromHex(choice.substr(4));
    if (choice.rfind("size:", 0) == 0)
        return std::vector<uint8_t>(std::stoul(choice.substr(5)), 0);
    return ownForm(authorization);
}

static void printError(const XPCError& error)
{
    if (error.isNil()) {
        std::printf("reply nil\n");
        return;
    }
    const auto text = [&error](const char* key) {
        const auto found = error.userInfo.find(key);
        return found == error.userInfo.end() ? std::string() : found->second;
    };
    std::printf("reply error %s %lld %s|%s\n", error.domain.c_str(), static_cast<long long>(error.code),
                text(NSLocalizedDescriptionKey).c_str(), text(NSLocalizedFailureReasonErrorKey).c_str());
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return 2;
    AuthorizationRef authorization = nullptr;
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization) != 0)
        return 3;
    struct Release
    {
        AuthorizationRef reference;
        ~Release() { AuthorizationFree(reference, kAuthorizationFlagDefaults); }
    } release{authorization};
    const std::string command = args[0];
    if (command == "external-form") {
        const std::vector<uint8_t> form = ownForm(authorization);
        std::printf("%s\n", KQCrypto::encodeHex(form.data(), form.size()).c_str());
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    if (command == "setup-rights") {
        Common::setupAuthorizationRights(authorization);
        std::printf("done\n");
        return 0;
    }
    if (command == "bless") {
        std::string error;
        const bool blessed = SMJobBless(kSMDomainSystemLaunchd, kInstallationHelperServiceName,
                                        authorization, &error);
        std::printf("%s %s\n", blessed ? "blessed" : "refused", error.c_str());
        return 0;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    auto finish = [&] {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        changed.notify_all();
    };

    XPCConnection connection(kInstallationHelperServiceName, NSXPCConnectionPrivileged);
    connection.setRemoteObjectInterface(installationHelperInterface());
    connection.setInvalidationHandler([&] {
        std::printf("invalidated\n");
        std::fflush(stdout);
        finish();
    });
    connection.resume();

    auto onError = [&](const XPCError& error) {
        std::printf("proxy-error %lld\n", static_cast<long long>(error.code));
        finish();
    };
    auto onErrorReply = [&](const std::vector<XPCValue>& values) {
        printError(std::get<XPCError>(values[0]));
        finish();
    };
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };

    if (command == "version") {
        connection.sendMessage(kGetVersionMethod, {}, [&](const std::vector<XPCValue>& values) {
            std::printf("reply version %s\n", std::get<std::string>(values[0]).c_str());
            finish();
        }, onError);
    } else if (command == "install") {
        connection.sendMessage(kInstallPackageMethod,
                               {arg(1), arg(2), static_cast<int64_t>(std::stoll(arg(3))),
                                static_cast<int64_t>(std::stoll(arg(4))), arg(5), arg(6),
                                authorizationFor(arg(7), authorization)},
                               onErrorReply, onError);
    } else if (command == "exchange") {
        connection.sendMessage(kExchangeAppMethod,
                               {arg(1), arg(2), arg(3), arg(4), arg(5), authorizationFor(arg(6), authorization)},
                               onErrorReply, onError);
    } else if (command == "repair") {
        connection.sendMessage(kRepairUserDataRightsMethod,
                               {arg(1), arg(2), arg(3), arg(4), arg(5), authorizationFor(arg(6), authorization)},
                               onErrorReply, onError);
    } else {
        return 2;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
        std::printf("timeout\n");
    std::fflush(stdout);
    lock.unlock();
    // Closing the connection at exit is no event of the run.
    connection.setInvalidationHandler(nullptr);
    return 0;
}

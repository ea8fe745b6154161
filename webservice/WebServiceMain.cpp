// ov-webservice: the stand-in for the maker's web service on 127.0.0.1.
//   ov-webservice --cert PEM --key PEM --port-file FILE [--files DIR] [--port N] [--pace BYTES]
//                 [--catalogue DIR [--announcement none|optional|mandatory]]
// --pace sends every package file at about BYTES a second (for the demo: a download as long as a
// real one's); pictures, file lists and pages go at once.
// Writes the port it listens on to FILE once it serves, logs one line per request to standard
// output, and stops cleanly on SIGTERM or SIGINT.
#include "webservice/CatalogueRoutes.h"
#include "webservice/TestRoutes.h"
#include "webservice/WebService.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <signal.h>

namespace {

struct Options
{
    std::string certificate;
    std::string key;
    std::string files;
    std::string portFile;
    std::string catalogue;
    std::string announcement;
    int port = 0;
    uint64_t pace = 0;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cert")
            options.certificate = value;
        else if (name == "--key")
            options.key = value;
        else if (name == "--files")
            options.files = value;
        else if (name == "--port-file")
            options.portFile = value;
        else if (name == "--catalogue")
            options.catalogue = value;
        else if (name == "--announcement")
            options.announcement = value;
        else if (name == "--pace") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.pace);
            if (error != std::errc() || end != value.data() + value.size())
                return false;
        } else if (name == "--port") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.port);
            if (error != std::errc() || end != value.data() + value.size() || options.port < 0 || options.port > 65535)
                return false;
        } else
            return false;
    }
    return argc % 2 == 1 && !options.certificate.empty() && !options.key.empty() && !options.portFile.empty()
           && (options.announcement.empty() || !options.catalogue.empty());
}

// Written beside the target and renamed, so a reader never sees half a number.
bool writePortFile(const std::string& path, int port)
{
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::trunc);
        file << port << "\n";
        if (!file.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --cert PEM --key PEM --port-file FILE [--files DIR] [--port N] [--pace BYTES]"
                     " [--catalogue DIR]"
                     " [--announcement none|optional|mandatory]\n",
                     argv[0]);
        return 2;
    }

    // Blocked before any thread starts, so that every thread inherits the mask and sigwait below
    // is the only taker.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    WebService service;
    service.setLog([](const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    });
    service.setFilePace(options.pace);
    addTestRoutes(service, options.files);
    if (!options.files.empty())
        service.addStaticFolder("/", options.files);

    std::string error;
    if (!options.catalogue.empty() && !addCatalogueRoutes(service, options.catalogue, options.announcement, error)) {
        std::fprintf(stderr, "ov-webservice: %s\n", error.c_str());
        return 1;
    }
    if (!service.start(options.certificate, options.key, options.port, error)) {
        std::fprintf(stderr, "ov-webservice: %s\n", error.c_str());
        return 1;
    }
    if (!writePortFile(options.portFile, service.port())) {
        std::fprintf(stderr, "ov-webservice: cannot write %s\n", options.portFile.c_str());
        return 1;
    }
    std::fprintf(stdout, "ov-webservice: listening on 127.0.0.1:%d\n", service.port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    std::fprintf(stdout, "ov-webservice: stopped (%s)\n", strsignal(received));
    return 0;
}

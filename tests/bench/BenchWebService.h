#pragma once

#include <string>

#include <sys/types.h>

// A stand-in web service of a benchmark program's own, on loopback, serving the files of a
// fresh temporary folder; trusted through OV_TRUST_ANCHOR while it runs.
class BenchWebService
{
public:
    BenchWebService() = default;
    BenchWebService(const BenchWebService&) = delete;
    BenchWebService& operator=(const BenchWebService&) = delete;
    ~BenchWebService();

    // False when the certificates, the folder or the service could not be made.
    bool start();
    // Stops the service and removes its folder.
    void stop();

    // Served at "/": a file written here is at "https://" + host + "/<name>".
    std::string filesFolder;
    std::string caFile;
    // "localhost:<port>".
    std::string host;

private:
    std::string folder;
    pid_t pid = -1;
};

#pragma once

#include "tests/support/EnvironmentGuard.h"

#include <optional>
#include <string>

// Where the stand-in web service of the ctest fixture "webservice" listens. Tests that use it
// carry FIXTURES_REQUIRED webservice; the fixture's set-up (tests/support/webservice.sh) writes
// the state file that readWebServiceInfo reads.
struct WebServiceInfo
{
    int port = 0;
    std::string host;            // "localhost:<port>", for "https://" + host + path
    std::string caFile;          // the CA that signed the service's certificate
    std::string untrustedCaFile; // a CA that signed nothing the service uses
    std::string certificateFile; // the service's certificate and key, for a server of a test's own
    std::string keyFile;
    std::string filesDir;     // served at "/": a file written here is at "/<name>"
    std::string logFile;      // one line per request
    std::string catalogueDir; // the sample catalogue it serves (catalogue.json); empty: none
};

// False with `error` set when the fixture has not started the service.
bool readWebServiceInfo(WebServiceInfo& info, std::string& error);

// The same for a member initializer: the info, with `error` set when there is none.
WebServiceInfo fixtureWebService(std::string& error);

// The service for a test whose objects reach it: its info, with its CA as OV_TRUST_ANCHOR and its
// host as OV_METADATA_HOST for the object's lifetime. The environment may change only while no
// other thread runs, so a fixture declares or inherits this before anything that starts threads.
class WebServiceEnvironment
{
public:
    WebServiceEnvironment();

    WebServiceInfo service;
    std::string serviceError; // empty when the service's info was read

private:
    std::optional<EnvironmentGuard> trustAnchor;
    std::optional<EnvironmentGuard> metadataHost;
};

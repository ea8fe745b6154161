#pragma once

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

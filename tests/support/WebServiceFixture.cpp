/*
 * Reads the state file of the web service fixture into a WebServiceInfo and, for tests that need
 * it, publishes the CA and host through environment variables. Both other entry points go through
 * readWebServiceInfo, and only the port is checked there.
 */
#include "tests/support/WebServiceFixture.h"

#include <charconv>
#include <fstream>
#include <map>

bool readWebServiceInfo(WebServiceInfo& info, std::string& error)
{
    const std::string path = std::string(KQ_WEBSERVICE_STATE) + "/webservice.env";
    std::ifstream file(path);
    if (!file) {
        error = "no " + path + ": run the test through ctest (fixture \"webservice\")";
        return false;
    }
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(file, line)) {
        // Splits at the first equals sign, so a value may contain more of them; lines without one
        // are skipped.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    const std::string& port = values["port"];
    const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), info.port);
    // The whole text must be a positive number. A missing key yields an empty string, which
    // from_chars refuses, and "80x" is refused because parsing stops before its end.
    if (failure != std::errc() || end != port.data() + port.size() || info.port <= 0) {
        error = path + " holds no port";
        return false;
    }
    info.host = values["host"];
    info.caFile = values["ca"];
    info.untrustedCaFile = values["untrusted_ca"];
    info.certificateFile = values["cert"];
    info.keyFile = values["key"];
    info.filesDir = values["files"];
    info.logFile = values["log"];
    info.catalogueDir = values["catalogue"];
    return true;
}

WebServiceInfo fixtureWebService(std::string& error)
{
    WebServiceInfo info;
    readWebServiceInfo(info, error);
    return info;
}

WebServiceEnvironment::WebServiceEnvironment()
{
    // On failure both guards stay empty, so the environment is untouched and serviceError tells
    // why.
    if (!readWebServiceInfo(service, serviceError))
        return;
    trustAnchor.emplace("OV_TRUST_ANCHOR", service.caFile);
    metadataHost.emplace("OV_METADATA_HOST", service.host);
}

#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// One request as a route handler sees it.
struct WebRequest
{
    std::string method;
    // Decoded, without the query.
    std::string path;
    // Names as the client spelled them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Query fields, and the fields of an "application/x-www-form-urlencoded" body, decoded.
    std::multimap<std::string, std::string> params;
    std::string remoteAddress;

    // The first field of that name (compared without case); empty when there is none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // The first value of the field; `fallback` when there is none.
    std::string param(const std::string& name, const std::string& fallback = {}) const;
    // A field read as a whole non-negative number; `fallback` when missing or not one.
    long long numberParam(const std::string& name, long long fallback) const;
};

/*
 * Looks up headers and parameters for route handlers: headers by a linear scan that ignores case,
 * parameters by exact name in the multimap.
 */
#include "webservice/WebRequest.h"

#include <charconv>

#include <strings.h>

std::string WebRequest::header(const std::string& name) const
{
    for (const auto& field : headers) {
        if (strcasecmp(field.first.c_str(), name.c_str()) == 0)
            return field.second;
    }
    return {};
}

bool WebRequest::hasHeader(const std::string& name) const
{
    for (const auto& field : headers) {
        if (strcasecmp(field.first.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

std::string WebRequest::param(const std::string& name, const std::string& fallback) const
{
    const auto found = params.find(name);
    return found == params.end() ? fallback : found->second;
}

long long WebRequest::numberParam(const std::string& name, long long fallback) const
{
    const auto found = params.find(name);
    if (found == params.end())
        return fallback;
    const std::string& text = found->second;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be digits: "12x" stops early, "-3" parses but is negative, and an
    // empty or overflowing value sets the error, so each gives the fallback.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return fallback;
    return value;
}

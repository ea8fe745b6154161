#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a mutable URL request carries to URLSession. The stand-in keeps no local cache, so every
// request is loaded from the network.
struct URLRequest
{
    std::string url;
    // Seconds without progress (connecting, or no byte received) before the task fails with
    // URLErrorTimedOut; whole seconds, at least one.
    double timeoutInterval = 60.0;
    // A transfer slower than lowSpeedLimit bytes a second for lowSpeedTime seconds in a row
    // fails with URLErrorTimedOut as well: a server that drips a byte now and then never trips
    // the time-out. Either at 0: no such bound.
    uint64_t lowSpeedLimit = 0;
    int lowSpeedTime = 0;
    std::string httpMethod = "GET";
    // Sent in this order. Content-Length is not taken from here: it always follows httpBody, and
    // an empty body sends none.
    std::vector<std::pair<std::string, std::string>> headerFields;
    std::string httpBody;

    // Replaces a field of the same name (names compare without case) or adds it at the end.
    void setValue(const std::string& value, const std::string& field);
};

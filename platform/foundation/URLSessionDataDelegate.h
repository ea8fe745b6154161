#pragma once

#include <cstddef>
#include <cstdint>

class URLSessionDataTask;
struct URLError;

// Receives a session's callbacks. They run on the session's own thread, never on the thread that
// resumed the task, and never two at a time (the session's serial queue).
class URLSessionDataDelegate
{
public:
    virtual ~URLSessionDataDelegate() = default;

    // Each piece of the reply body in order; `bytes` is valid during the call only.
    virtual void didReceiveData(URLSessionDataTask& dataTask, const uint8_t* bytes, size_t length) = 0;
    // Once per task, after its last piece; `error` is null when the transfer completed.
    virtual void didCompleteWithError(URLSessionDataTask& task, const URLError* error) = 0;
};

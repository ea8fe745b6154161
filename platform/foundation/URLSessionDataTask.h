#pragma once

#include <cstdint>

// countOfBytesExpectedToReceive when the reply announces no length (or has not arrived yet).
constexpr int64_t URLSessionTransferSizeUnknown = -1;

// One request of a URLSession. Made by URLSession::dataTaskWithRequest; may be held after its
// session ended, then every call does nothing.
class URLSessionDataTask
{
public:
    virtual ~URLSessionDataTask() = default;

    // Starts the transfer on the task's own thread; later calls do nothing.
    virtual void resume() = 0;
    // Safe from any thread at any moment. A task that has not ended ends with URLErrorCancelled
    // (a task cancelled before resume ends so as soon as it is resumed); afterwards it does
    // nothing.
    virtual void cancel() = 0;
    // The length the reply announced for its body.
    virtual int64_t countOfBytesExpectedToReceive() const = 0;
};

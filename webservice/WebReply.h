#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Where a streamed reply body goes.
class WebReplyStream
{
public:
    virtual ~WebReplyStream() = default;

    // False when the client is gone, the service is stopping, or the bytes would pass the
    // announced length; the producer should return then.
    virtual bool write(const void* bytes, size_t length) = 0;
    // Waits up to `milliseconds`; false when the service began to stop meanwhile.
    virtual bool pause(int milliseconds) = 0;
};

// Writes a streamed body. Returning false breaks the connection off where the body stands; so
// does returning true before a body of announced length is complete.
using WebReplyProducer = std::function<bool(WebReplyStream&)>;

// What a route handler fills in. By default a 200 reply carrying `body` with its length.
struct WebReply
{
    int status = 200;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // When set, the body comes from the producer instead of `body`, after the handler returned:
    // with Content-Length `streamLength`, or chunked when that is negative.
    WebReplyProducer producer;
    int64_t streamLength = -1;

    void stream(int64_t length, WebReplyProducer bodyProducer)
    {
        streamLength = length;
        producer = std::move(bodyProducer);
    }
};

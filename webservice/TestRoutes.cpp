/*
 * Provides replies whose timing, length or ending can be steered from the query. The handlers for
 * made-up bodies read their numbers first and capture them by value, because the producer runs
 * after the handler has returned. They share writePattern for the bytes and differ in the
 * announced length, the pauses and whether the producer returns false to break the connection off.
 */
#include "webservice/TestRoutes.h"

#include "webservice/WebService.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr long long maximumSize = 1LL << 30;

long long sizeParam(const WebRequest& request)
{
    return std::min(request.numberParam("size", 1000), maximumSize);
}

// Writes the pattern's bytes [from, to) in blocks of at most `piece`, pausing `delay` ms after
// each block but the last.
bool writePattern(WebReplyStream& out, uint64_t from, uint64_t to, uint64_t piece, int delay)
{
    // The lower bound of 1 keeps a piece of 0 from giving an empty block, with which the loop
    // would never advance. The upper bound limits memory, so a larger piece is sent, and paused
    // after, in steps of 256 KiB.
    std::vector<uint8_t> block(static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(piece, 256 * 1024))));
    for (uint64_t offset = from; offset < to;) {
        const uint64_t count = std::min<uint64_t>(block.size(), to - offset);
        // The pattern follows the position in the body, not in the block, so the block size does
        // not change the content. The second 16 KiB block starts at offset 16384 with byte value
        // 69.
        for (uint64_t i = 0; i < count; ++i)
            block[i] = testPatternByte(offset + i);
        if (!out.write(block.data(), count))
            return false;
        offset += count;
        if (delay > 0 && offset < to && !out.pause(delay))
            return false;
    }
    return true;
}

void chunked(const WebRequest& request, WebReply& reply)
{
    const uint64_t size = static_cast<uint64_t>(sizeParam(request));
    const long long breakAfter = request.numberParam("breakAfter", -1);
    reply.contentType = "application/octet-stream";
    reply.stream(-1, [size, breakAfter](WebReplyStream& out) {
        if (breakAfter < 0)
            return writePattern(out, 0, size, 16 * 1024, 0);
        // The result is ignored since the connection is broken off either way. A breakAfter of
        // 5000 with a size of 1000 sends all 1000 bytes and still breaks off.
        writePattern(out, 0, std::min<uint64_t>(size, static_cast<uint64_t>(breakAfter)), 16 * 1024, 0);
        return false;
    });
}

void broken(const WebRequest& request, WebReply& reply)
{
    const uint64_t size = static_cast<uint64_t>(sizeParam(request));
    reply.contentType = "application/octet-stream";
    reply.stream(static_cast<int64_t>(size), [size](WebReplyStream& out) {
        // The half is rounded down: a size of 1001 sends 500 bytes.
        writePattern(out, 0, size / 2, 16 * 1024, 0);
        return false;
    });
}

void slow(const WebRequest& request, WebReply& reply)
{
    const uint64_t size = static_cast<uint64_t>(sizeParam(request));
    const uint64_t piece = static_cast<uint64_t>(request.numberParam("piece", 1000));
    const int delay = static_cast<int>(std::min(request.numberParam("delay", 100), 10000LL));
    reply.contentType = "application/octet-stream";
    // A size of 2500 with the default piece and delay goes out as 1000, 1000 and 500 bytes with
    // two pauses of 100 ms. The default size fits into one piece and so has no pause.
    reply.stream(static_cast<int64_t>(size),
                 [size, piece, delay](WebReplyStream& out) { return writePattern(out, 0, size, piece, delay); });
}

void stall(const WebRequest& request, WebReply& reply)
{
    const uint64_t size = static_cast<uint64_t>(sizeParam(request));
    const uint64_t after = std::min<uint64_t>(size, static_cast<uint64_t>(request.numberParam("after", 0)));
    // The cap also keeps the later conversion to milliseconds within an int: at most 600000.
    const int seconds = static_cast<int>(std::min(request.numberParam("seconds", 60), 600LL));
    reply.contentType = "application/octet-stream";
    reply.stream(static_cast<int64_t>(size), [after, seconds](WebReplyStream& out) {
        // Waits only if the bytes before the stall were written; otherwise there is nothing left
        // to hold open.
        if (writePattern(out, 0, after, 16 * 1024, 0))
            out.pause(seconds * 1000);
        return false;
    });
}

void errorPage(const WebRequest& request, WebReply& reply)
{
    long long status = request.numberParam("status", 404);
    // Keeps this route to error replies: a requested status of 200 is answered with 500.
    if (status < 400 || status > 599)
        status = 500;
    reply.status = static_cast<int>(status);
    reply.contentType = "text/html";
    reply.body = "<html><head><title>Error " + std::to_string(status) + "</title></head><body><h1>Error "
                 + std::to_string(status) + "</h1></body></html>\n";
}

void echo(const WebRequest& request, WebReply& reply)
{
    reply.contentType = "text/plain";
    reply.body = request.method + "\n";
    for (const auto& field : request.headers) {
        // Works on a copy because the request is const; the field's value keeps its letter case.
        std::string name = field.first;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        reply.body += name + ": " + field.second + "\n";
    }
    // The header lines already end in a line feed, so this one makes the empty line before the
    // body.
    reply.body += "\n" + request.body;
}

} // namespace

void addTestRoutes(WebService& service)
{
    service.addRoute("GET", "/test/chunked", chunked);
    service.addRoute("GET", "/test/broken", broken);
    service.addRoute("GET", "/test/slow", slow);
    service.addRoute("GET", "/test/stall", stall);
    service.addRoute("GET", "/test/error", errorPage);
    service.addRoute("*", "/test/echo", echo);
}

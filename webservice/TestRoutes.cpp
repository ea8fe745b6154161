#include "webservice/TestRoutes.h"

#include "webservice/StaticFolder.h"
#include "webservice/WebService.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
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

// Pattern bytes from `from` on until a write fails: the client is gone or the service stops.
bool writeEndlessPattern(WebReplyStream& out, uint64_t from)
{
    constexpr uint64_t block = 64 * 1024;
    for (uint64_t offset = from;; offset += block) {
        if (!writePattern(out, offset, offset + block, block, 0))
            return false;
    }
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

void endless(const WebRequest&, WebReply& reply)
{
    replyWithoutEnd(reply);
}

void longReply(const WebRequest& request, WebReply& reply)
{
    const uint64_t size = static_cast<uint64_t>(std::clamp(request.numberParam("size", 1000), 0LL, 1LL << 62));
    reply.contentType = "application/octet-stream";
    reply.stream(static_cast<int64_t>(size),
                 [size](WebReplyStream& out) { return writePattern(out, 0, size, 64 * 1024, 0); });
}

void redirect(const WebRequest& request, WebReply& reply)
{
    const long long status = request.numberParam("status", 307);
    const bool known = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    reply.status = known ? static_cast<int>(status) : 307;
    reply.contentType = "text/html";
    reply.headers.emplace_back("Location", request.param("to"));
    reply.body = "<html><body>Moved</body></html>\n";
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

struct FileOptions
{
    std::string key;
    long long failures = 0;
    long long delay = 0;
    long long trailing = 0;
    bool endless = false;
};

long long optionNumber(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0 ? value : 0;
}

FileOptions fileOptions(const std::string& text)
{
    FileOptions options;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string option = text.substr(start, end - start);
        const size_t equals = option.find('=');
        const std::string name = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
        if (name == "key")
            options.key = value;
        else if (name == "failures")
            options.failures = optionNumber(value);
        else if (name == "delay")
            options.delay = std::min(optionNumber(value), 10000LL);
        else if (name == "trailing")
            options.trailing = std::min(optionNumber(value), maximumSize);
        else if (name == "endless")
            options.endless = true;
        start = end + 1;
    }
    return options;
}

// Requests seen per key of /test/files, for its failures.
struct RequestCounts
{
    std::mutex mutex;
    std::map<std::string, long long> seen;

    long long next(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen[key]++;
    }
};

// Passes a producer's bytes on to `out` in pieces of at most 32 KiB, pausing `delay` ms after
// each; refuses what would pass `limit` bytes.
class PieceStream : public WebReplyStream
{
public:
    PieceStream(WebReplyStream& out, uint64_t limit, int delay) : out(out), limit(limit), delay(delay) {}

    bool write(const void* bytes, size_t length) override
    {
        const auto* at = static_cast<const uint8_t*>(bytes);
        while (length > 0) {
            if (sent >= limit)
                return false;
            const size_t piece = static_cast<size_t>(std::min<uint64_t>({length, 32 * 1024, limit - sent}));
            if (!out.write(at, piece))
                return false;
            sent += piece;
            at += piece;
            length -= piece;
            if (delay > 0 && !out.pause(delay))
                return false;
        }
        return true;
    }

    bool pause(int milliseconds) override { return out.pause(milliseconds); }

private:
    WebReplyStream& out;
    uint64_t limit;
    int delay;
    uint64_t sent = 0;
};

void servedFile(const std::string& folder, const std::shared_ptr<RequestCounts>& counts, const WebRequest& request,
                WebReply& reply)
{
    const std::string prefix = "/test/files/";
    const size_t slash = request.path.find('/', prefix.size());
    WebReply file;
    if (request.path.compare(0, prefix.size(), prefix) != 0 || slash == std::string::npos || folder.empty()
        || !replyWithStaticFile(folder, request.path.substr(slash + 1), file)) {
        errorPage(request, reply);
        return;
    }
    const FileOptions options = fileOptions(request.path.substr(prefix.size(), slash - prefix.size()));
    const uint64_t length = static_cast<uint64_t>(file.streamLength);
    const bool failing = options.failures > 0 && counts->next(options.key) < options.failures;
    const WebReplyProducer produce = file.producer;
    const int delay = static_cast<int>(options.delay);
    reply.contentType = file.contentType;
    if (options.endless) {
        reply.stream(-1, [produce, length, delay](WebReplyStream& out) {
            PieceStream pieces(out, length, delay);
            return produce(pieces) && writeEndlessPattern(out, 0);
        });
        return;
    }
    if (options.trailing > 0) {
        const uint64_t trailing = static_cast<uint64_t>(options.trailing);
        reply.stream(-1, [produce, length, delay, trailing](WebReplyStream& out) {
            PieceStream pieces(out, length, delay);
            return produce(pieces) && writePattern(out, 0, trailing, 16 * 1024, 0);
        });
        return;
    }
    const uint64_t limit = failing ? length / 2 : length;
    reply.stream(static_cast<int64_t>(length), [produce, limit, delay, failing](WebReplyStream& out) {
        PieceStream pieces(out, limit, delay);
        return produce(pieces) && !failing;
    });
}

} // namespace

void replyWithoutEnd(WebReply& reply)
{
    reply.contentType = "application/octet-stream";
    reply.stream(-1, [](WebReplyStream& out) { return writeEndlessPattern(out, 0); });
}

void addTestRoutes(WebService& service, const std::string& filesFolder)
{
    auto counts = std::make_shared<RequestCounts>();
    service.addRoute("GET", "/test/files/*", [filesFolder, counts](const WebRequest& request, WebReply& reply) {
        servedFile(filesFolder, counts, request, reply);
    });
    service.addRoute("GET", "/test/chunked", chunked);
    service.addRoute("GET", "/test/broken", broken);
    service.addRoute("GET", "/test/slow", slow);
    service.addRoute("GET", "/test/stall", stall);
    service.addRoute("GET", "/test/error", errorPage);
    service.addRoute("*", "/test/endless*", endless);
    service.addRoute("GET", "/test/long", longReply);
    service.addRoute("*", "/test/redirect", redirect);
    service.addRoute("*", "/test/echo", echo);
}

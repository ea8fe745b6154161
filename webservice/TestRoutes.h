#pragma once

#include <cstdint>
#include <string>

class WebService;
struct WebReply;

// Endpoints that misbehave on purpose, for the transfer tests. Bodies they make up have byte i
// equal to testPatternByte(i). Sizes come from the query ("size", default 1000, at most 1 GiB).
//   GET /test/chunked?size=N[&breakAfter=M]  chunked, no length; with breakAfter, the connection
//                                            is broken off after M bytes
//   GET /test/broken?size=N                  announces N bytes, sends half of them, breaks off
//   GET /test/slow?size=N&piece=P&delay=D    announces N bytes, sends P bytes every D ms
//   GET /test/stall?size=N&after=M&seconds=S announces N bytes, sends M, then nothing for S s
//                                            (default 60, or until the service stops), then
//                                            breaks off
//   GET /test/error?status=S                 an HTML error page with that status (default 404)
//   *   /test/endless[/<anything>]           chunked, no length, pattern bytes without end (until
//                                            the client is gone or the service stops)
//   GET /test/long?size=N                    announces N bytes (up to 2^62) and sends them
//   *   /test/redirect?status=S&to=URL       a redirect with status S (301, 302, 303, 307 or 308,
//                                            default 307) to URL
//   *   /test/echo                           text/plain: the method, one line "name: value" per
//                                            header with the name in lower case, an empty line,
//                                            then the body as received
//   GET /test/files/<options>/<path>         the file <path> below `filesFolder`, changed by the
//                                            comma-separated options: "key=K,failures=F" breaks
//                                            the first F requests naming key K off after half the
//                                            file; "delay=D" pauses D ms after every 32 KiB;
//                                            "trailing=N" sends N pattern bytes after the file,
//                                            chunked (no length); "endless" sends pattern bytes
//                                            after it without end
void addTestRoutes(WebService& service, const std::string& filesFolder);

// The reply of /test/endless, for a route of a test's own service.
void replyWithoutEnd(WebReply& reply);

inline uint8_t testPatternByte(uint64_t index)
{
    return static_cast<uint8_t>(index % 251);
}

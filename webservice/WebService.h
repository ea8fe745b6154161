#pragma once

#include "webservice/WebReply.h"
#include "webservice/WebRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using WebHandler = std::function<void(const WebRequest& request, WebReply& reply)>;

// An HTTPS server on 127.0.0.1 with a small routing table. Routes and folders are registered
// before start; a request goes to the first route whose method and path match, then to the
// first static folder whose prefix it starts with, else it gets a 404 page. Handlers run on the
// server's worker threads, several at a time; an exception from one becomes a 500 reply.
class WebService
{
public:
    WebService();
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // `method` is "GET", "POST", ... or "*" for any. A `path` ending in '*' matches every path
    // that starts with what comes before it; any other path matches itself only.
    void addRoute(const std::string& method, const std::string& path, WebHandler handler);
    // GET requests below `urlPrefix` (ending in '/') are answered with the file of the same
    // relative path below `folder`, with its Content-Length. Paths that leave the folder, and
    // anything but regular files, get a 404.
    void addStaticFolder(const std::string& urlPrefix, const std::string& folder);
    // Sends each static package file (.ovpackage) at about `bytesPerSecond` (0, the default: at
    // once), so that a demo's download takes a real one's time and can be paused and cancelled;
    // every other file goes at once.
    void setFilePace(uint64_t bytesPerSecond);
    // Receives one line per request (from several threads, one call at a time).
    void setLog(std::function<void(const std::string& line)> log);

    // Listens on 127.0.0.1:`port`, a free port when 0. False with `error` set when the
    // certificate or key cannot be used or the port cannot be bound.
    bool start(const std::string& certificateFile, const std::string& keyFile, int port, std::string& error);
    int port() const;
    // Ends the streams still running (their writes and pauses fail), waits for the handlers and
    // closes the port. Also done by the destructor.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

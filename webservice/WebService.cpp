/*
 * Runs an HTTPS server in which the library accepts connections and parses requests, while the
 * routing is done here. A library handler passes the body to dispatch, which converts the request,
 * lets answer choose a route, a folder or the 404 page, and copies the reply back; a reply with a
 * producer is streamed through a SinkStream after dispatch has returned. Worker threads share one
 * Impl and read its routes, folders, pace and log function without a lock, so these must be set
 * before start. One stop signal reaches every stream, and stop raises it before it waits for the
 * workers.
 */
#include "webservice/WebService.h"

#include "webservice/StaticFolder.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <strings.h>
#include <sys/socket.h>

namespace {

// 67,108,864 bytes; both the library's payload limit and the count kept while a body arrives in
// pieces.
constexpr size_t maximumBodySize = 64 * 1024 * 1024;

struct Route
{
    std::string method;
    std::string path;
    bool prefix = false;
    WebHandler handler;
};

struct Folder
{
    std::string prefix;
    std::string folder;
};

bool matches(const Route& route, const WebRequest& request)
{
    if (route.method != "*" && route.method != request.method)
        return false;
    // Compares only the leading characters: "/test/files/" checks the first 12. A shorter request
    // path is simply unequal.
    if (route.prefix)
        return request.path.compare(0, route.path.size(), route.path) == 0;
    return request.path == route.path;
}

// Headers that the server library adds to a request's own ones.
bool isServerAddedHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

WebRequest requestFrom(const httplib::Request& in, std::string body)
{
    WebRequest request;
    request.method = in.method;
    request.path = in.path;
    request.body = std::move(body);
    request.remoteAddress = in.remote_addr;
    for (const auto& field : in.headers) {
        if (!isServerAddedHeader(field.first))
            request.headers.emplace_back(field.first, field.second);
    }
    // The query goes in before the form fields, and a multimap keeps equal keys in insertion
    // order: with a=1 in the query and a=2 in the form, a=1 comes first.
    request.params.insert(in.params.begin(), in.params.end());
    const std::string type = in.get_header_value("Content-Type");
    const std::string form = "application/x-www-form-urlencoded";
    // Compares just the length of the form type, so a suffix such as "; charset=utf-8" is
    // accepted; a missing Content-Type gives an empty string and does not match.
    if (strncasecmp(type.c_str(), form.c_str(), form.size()) == 0) {
        httplib::Params fields;
        httplib::detail::parse_query_text(request.body, fields);
        request.params.insert(fields.begin(), fields.end());
    }
    return request;
}

// Starts from a fresh reply, so headers or a producer left by a handler that threw halfway are
// dropped. The title goes into the HTML unescaped; callers pass fixed text.
void setPage(WebReply& reply, int status, const std::string& title)
{
    reply = WebReply();
    reply.status = status;
    reply.contentType = "text/html";
    reply.body = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>\n";
}

// Raised once by stop; streams poll it and pauses wake on it.
struct StopSignal
{
    std::atomic<bool> raised{false};
    std::mutex mutex;
    std::condition_variable condition;
};

} // namespace

struct WebService::Impl
{
    std::vector<Route> routes;
    std::vector<Folder> folders;
    uint64_t filePace = 0;
    std::function<void(const std::string&)> log;
    std::mutex logMutex;

    // Set from a successful start until stop; null means not running, which start and stop both
    // test.
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    int port = 0;

    StopSignal stopping;

    void dispatch(const httplib::Request& in, httplib::Response& out, std::string body);
    void answer(const WebRequest& request, WebReply& reply);
    void logLine(const httplib::Request& in, const httplib::Response& out);
};

namespace {

// Feeds a producer's writes to the server library's sink, within the announced length.
class SinkStream : public WebReplyStream
{
public:
    SinkStream(httplib::DataSink& sink, StopSignal& stopping, int64_t limit)
        : sink(sink)
        , stopping(stopping)
        , limit(limit)
    {}

    bool write(const void* bytes, size_t length) override
    {
        if (stopping.raised.load())
            return false;
        // A write that does not fit is refused whole: with a limit of 1000 and 600 written, 400
        // bytes pass and 401 do not. Since written never passes the limit, the difference cannot
        // go negative before the cast. A negative limit means no limit.
        if (limit >= 0 && static_cast<uint64_t>(limit - written) < length)
            return false;
        // In chunked encoding a chunk of size zero ends the body, so an empty write must not reach
        // the sink.
        if (length == 0)
            return true;
        if (!sink.write(static_cast<const char*>(bytes), length))
            return false;
        written += static_cast<int64_t>(length);
        return true;
    }

    bool pause(int milliseconds) override
    {
        std::unique_lock<std::mutex> lock(stopping.mutex);
        // wait_for returns the predicate's value, hence the negation: true when the time ran out,
        // false at once if the signal is already raised.
        return !stopping.condition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                            [this] { return stopping.raised.load(); });
    }

    int64_t bytesWritten() const { return written; }

private:
    httplib::DataSink& sink;
    StopSignal& stopping;
    int64_t limit;
    int64_t written = 0;
};

// The status and headers are already on their way when a producer runs, so an exception can no
// longer become a 500 page; it breaks the body off instead.
bool runProducer(const WebReplyProducer& producer, WebReplyStream& stream)
{
    try {
        return producer(stream);
    } catch (...) {
        return false;
    }
}

} // namespace

void WebService::Impl::answer(const WebRequest& request, WebReply& reply)
{
    for (const Route& route : routes) {
        if (matches(route, request)) {
            route.handler(request, reply);
            return;
        }
    }
    if (request.method == "GET") {
        for (const Folder& folder : folders) {
            if (request.path.compare(0, folder.prefix.size(), folder.prefix) != 0)
                continue;
            // The prefix is cut off first: with prefix "/", "/a/b.xml" is looked up as "a/b.xml".
            // When this returns false, the search goes on with the next matching folder.
            if (replyWithStaticFile(folder.folder, request.path.substr(folder.prefix.size()), reply, filePace))
                return;
        }
    }
    setPage(reply, 404, "Not Found");
}

void WebService::Impl::dispatch(const httplib::Request& in, httplib::Response& out, std::string body)
{
    WebReply reply;
    try {
        answer(requestFrom(in, std::move(body)), reply);
    } catch (...) {
        setPage(reply, 500, "Internal Server Error");
    }

    out.status = reply.status;
    for (const auto& field : reply.headers)
        out.set_header(field.first, field.second);
    if (!reply.producer) {
        out.set_content(reply.body, reply.contentType);
        return;
    }
    // The reply ends with this call but the provider runs later, so the lambdas below hold their
    // own copy of the producer.
    const WebReplyProducer producer = reply.producer;
    const int64_t length = reply.streamLength;
    if (length >= 0) {
        // The library asks again from the new offset until the length is reached; the producer
        // runs once, so a second call means it stopped short.
        auto ran = std::make_shared<bool>(false);
        out.set_content_provider(static_cast<size_t>(length), reply.contentType,
                                 [this, producer, length, ran](size_t, size_t, httplib::DataSink& sink) {
                                     if (*ran)
                                         return false;
                                     *ran = true;
                                     SinkStream stream(sink, stopping, length);
                                     // Both must hold: a producer that returns true after 500 of
                                     // 1000 announced bytes still yields false, and the connection
                                     // is broken off.
                                     return runProducer(producer, stream) && stream.bytesWritten() == length;
                                 });
        return;
    }
    out.set_chunked_content_provider(reply.contentType, [this, producer](size_t, httplib::DataSink& sink) {
        SinkStream stream(sink, stopping, -1);
        if (!runProducer(producer, stream))
            return false;
        // Writes the closing chunk. It is skipped on failure, so the client can tell a broken body
        // from a complete one.
        sink.done();
        return true;
    });
}

void WebService::Impl::logLine(const httplib::Request& in, const httplib::Response& out)
{
    if (!log)
        return;
    std::string length = "chunked";
    // For a streamed reply this is the announced length, not a count of the bytes that went out.
    if (!out.is_chunked_content_provider_)
        length = std::to_string(out.content_provider_ ? out.content_length_ : out.body.size());
    // The target is the client's; control characters must not reach a terminal.
    std::string target = in.target;
    for (char& c : target) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be replaced too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    const std::string line =
        in.remote_addr + " " + in.method + " " + target + " " + std::to_string(out.status) + " " + length;
    std::lock_guard<std::mutex> lock(logMutex);
    log(line);
}

WebService::WebService() : impl(std::make_unique<Impl>()) {}

WebService::~WebService()
{
    stop();
}

void WebService::addRoute(const std::string& method, const std::string& path, WebHandler handler)
{
    Route route;
    route.method = method;
    route.path = path;
    // "/test/endless*" is stored as "/test/endless" with prefix set, so it also matches
    // "/test/endless/x". A lone "*" leaves an empty prefix, which matches every path.
    if (!route.path.empty() && route.path.back() == '*') {
        route.path.pop_back();
        route.prefix = true;
    }
    route.handler = std::move(handler);
    impl->routes.push_back(std::move(route));
}

void WebService::addStaticFolder(const std::string& urlPrefix, const std::string& folder)
{
    impl->folders.push_back(Folder{urlPrefix, folder});
}

void WebService::setFilePace(uint64_t bytesPerSecond)
{
    impl->filePace = bytesPerSecond;
}

void WebService::setLog(std::function<void(const std::string& line)> log)
{
    impl->log = std::move(log);
}

// The new server stays in a local until its port is bound, so a failure before that leaves the
// service not running and start can be called again.
bool WebService::start(const std::string& certificateFile, const std::string& keyFile, int port, std::string& error)
{
    if (impl->server != nullptr) {
        error = "the service is already running";
        return false;
    }
    try {
        auto server = std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str());
        if (!server->is_valid()) {
            error = "cannot use the certificate " + certificateFile + " with the key " + keyFile;
            return false;
        }
        // The lambdas keep this plain pointer; it stays valid because the destructor calls stop,
        // which joins the listener before Impl goes away.
        Impl* state = impl.get();
        const auto handler = [state](const httplib::Request& in, httplib::Response& out) {
            state->dispatch(in, out, in.body);
        };
        // The library would wait for the end of the connection for a body without a length;
        // without Content-Length and Transfer-Encoding the body is empty.
        const auto bodyHandler = [state](const httplib::Request& in, httplib::Response& out,
                                         const httplib::ContentReader& reader) {
            std::string body;
            if (in.has_header("Content-Length") || in.has_header("Transfer-Encoding")) {
                reader([&body](const char* bytes, size_t length) {
                    body.append(bytes, length);
                    return body.size() <= maximumBodySize;
                });
            }
            state->dispatch(in, out, std::move(body));
        };
        // The pattern takes every path, which leaves the choice of route to answer.
        server->Get(".*", handler);
        server->Options(".*", handler);
        server->Post(".*", bodyHandler);
        server->Put(".*", bodyHandler);
        server->Delete(".*", bodyHandler);
        server->Patch(".*", bodyHandler);
        server->set_logger(
            [state](const httplib::Request& in, const httplib::Response& out) { state->logLine(in, out); });
        // The library's default adds SO_REUSEPORT, which would let a second server share the port.
        server->set_socket_options([](socket_t socket) {
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        // An open connection occupies a worker even while idle, so idle ones are dropped after 2
        // seconds.
        server->set_keep_alive_timeout(2);
        // As common servers do: a reply's head and body go out at once, not 40 ms apart.
        server->set_tcp_nodelay(true);
        // A paused download stops reading for a while; like common servers, the service waits a
        // minute for a blocked client before it gives the reply up.
        server->set_write_timeout(60, 0);
        server->set_payload_max_length(maximumBodySize);
        server->new_task_queue = [] { return new httplib::ThreadPool(32); };

        const std::string host = "127.0.0.1";
        // The two calls report differently: one returns the port it chose, the other a bool,
        // mapped here to the port or -1. The test below then covers both.
        const int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
        if (bound <= 0) {
            error = "cannot listen on " + host + ":" + std::to_string(port);
            return false;
        }
        // Cleared before the listener runs; after an earlier stop it is still raised and would end
        // every stream at its first write.
        impl->stopping.raised.store(false);
        impl->port = bound;
        impl->server = std::move(server);
        httplib::SSLServer* running = impl->server.get();
        impl->listener = std::thread([running] { running->listen_after_bind(); });
        // The library's stop only works once its loop runs.
        for (int waited = 0; !running->is_running() && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        // If the thread could not be created, the server is already stored; resetting it marks the
        // service as not running again.
        impl->server.reset();
        return false;
    }
}

int WebService::port() const
{
    return impl->port;
}

// The order matters: the signal ends running streams, the library's stop ends the accept loop, the
// join waits for the workers, and only then is the server destroyed. Must not be called from a
// handler, since the join would wait for that handler's own thread.
void WebService::stop()
{
    if (impl->server == nullptr)
        return;
    {
        // Raised under the mutex so that a pause cannot test the flag, miss the notification and
        // then sleep its full time.
        std::lock_guard<std::mutex> lock(impl->stopping.mutex);
        impl->stopping.raised.store(true);
    }
    impl->stopping.condition.notify_all();
    impl->server->stop();
    if (impl->listener.joinable())
        impl->listener.join();
    impl->server.reset();
}

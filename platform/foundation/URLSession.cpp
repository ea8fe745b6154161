#include "platform/foundation/URLSession.h"

#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSessionDataDelegate.h"
#include "platform/foundation/URLSessionDataTask.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <strings.h>
#include <sys/socket.h>

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The PEM text of the extra trust anchor, or empty when none is named. False when one is named
// but cannot be read.
bool readTrustAnchor(std::string& pem)
{
    pem.clear();
    const char* path = std::getenv("OV_TRUST_ANCHOR");
    if (path == nullptr || *path == '\0')
        return true;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    pem.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !pem.empty();
}

// The system's anchors, as libcurl would load them, and those of `anchor`; null when the anchor
// text holds no certificate. Flags as libcurl sets them on a store of its own.
X509_STORE* makeTrustStore(const std::string& anchor)
{
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr)
        return nullptr;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info->cainfo != nullptr)
        X509_STORE_load_file(store, info->cainfo);
    if (info->capath != nullptr)
        X509_STORE_load_path(store, info->capath);
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    int certificates = 0;
    if (BIO* bio = BIO_new_mem_buf(anchor.data(), static_cast<int>(anchor.size()))) {
        while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
            ++certificates;
        }
        BIO_free(bio);
    }
    ERR_clear_error();
    if (!anchor.empty() && certificates == 0) {
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

// Reading the system's anchors costs tens of milliseconds a request; as the Mac keeps its trust
// settings in memory, one store, made for the anchor text in use, serves every task until that
// text changes. Returns a reference that the caller gives up, or null (makeTrustStore).
X509_STORE* sharedTrustStore(const std::string& anchor)
{
    static std::mutex mutex;
    static std::string storedAnchor;
    static X509_STORE* stored = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (stored == nullptr || anchor != storedAnchor) {
        X509_STORE* made = makeTrustStore(anchor);
        if (made == nullptr)
            return nullptr;
        X509_STORE_free(stored);
        stored = made;
        storedAnchor = anchor;
    }
    X509_STORE_up_ref(stored);
    return stored;
}

// Puts the shared store into the connection's TLS context in place of one libcurl would load.
CURLcode useTrustStore(CURL*, void* sslContext, void* userData)
{
    X509_STORE* store = sharedTrustStore(*static_cast<const std::string*>(userData));
    if (store == nullptr)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "scheme://host:port" of `url`, resolved against `base` when it is relative; empty when either
// does not parse.
std::string originOf(const std::string& base, const std::string& url)
{
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return {};
    std::string origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        origin = lowerCase(scheme) + "://" + lowerCase(host) + ":" + port;
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return origin;
}

// The status of a header line "HTTP/<version> <status> ..."; -1 for any other line.
long statusOfLine(std::string_view line)
{
    if (line.substr(0, 5) != "HTTP/")
        return -1;
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return -1;
    long status = 0;
    const char* begin = line.data() + blank + 1;
    const auto [end, error] = std::from_chars(begin, line.data() + line.size(), status);
    return error == std::errc() && end != begin ? status : -1;
}

// The value of the header line when it is "Location:", without the blanks around it.
bool locationOfLine(std::string_view line, std::string& location)
{
    constexpr std::string_view name = "location:";
    if (line.size() < name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0)
        return false;
    line.remove_prefix(name.size());
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return false;
    const size_t last = line.find_last_not_of(" \t\r\n");
    location.assign(line.substr(first, last - first + 1));
    return true;
}

URLError errorFor(CURLcode code, const char* detail)
{
    URLError error;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: error.code = URLErrorTimedOut; break;
    case CURLE_COULDNT_RESOLVE_HOST: error.code = URLErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: error.code = URLErrorCannotConnectToHost; break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: error.code = URLErrorNetworkConnectionLost; break;
    case CURLE_PEER_FAILED_VERIFICATION: error.code = URLErrorServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER: error.code = URLErrorSecureConnectionFailed; break;
    case CURLE_UNSUPPORTED_PROTOCOL: error.code = URLErrorUnsupportedURL; break;
    case CURLE_URL_MALFORMAT: error.code = URLErrorBadURL; break;
    case CURLE_TOO_MANY_REDIRECTS: error.code = URLErrorHTTPTooManyRedirects; break;
    default: error.code = URLErrorUnknown; break;
    }
    error.description = curl_easy_strerror(code);
    if (detail != nullptr && *detail != '\0')
        error.description += std::string(": ") + detail;
    return error;
}

// Multi handles kept between tasks with the connections they hold open, so that a request after
// another to the same server goes over the connection the last one used instead of a new TCP
// and TLS handshake each. A handle serves one task at a time, and only tasks that trust the same
// anchor text: a connection verified against one set of anchors never carries a request that
// another set would have to verify. libcurl takes a kept connection only for the same host and
// port with the same TLS settings, and only while it is still alive; else it opens a new one.
class ConnectionPool
{
public:
    // A handle that an earlier task of `anchor` left, or a new one; null when none can be made.
    CURLM* take(const std::string& anchor)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto kept = idle.rbegin(); kept != idle.rend(); ++kept) {
                if (kept->anchor == anchor) {
                    CURLM* handle = kept->handle;
                    idle.erase(std::next(kept).base());
                    return handle;
                }
            }
        }
        return curl_multi_init();
    }

    // Keeps `handle`, which no transfer uses any more, for a later task of `anchor`. Beyond a few
    // the handle idle longest is closed with its connections.
    void give(const std::string& anchor, CURLM* handle)
    {
        CURLM* closing = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            idle.push_back({anchor, handle});
            if (idle.size() > keptHandles) {
                closing = idle.front().handle;
                idle.pop_front();
            }
        }
        if (closing != nullptr)
            curl_multi_cleanup(closing);
    }

private:
    struct Idle
    {
        std::string anchor;
        CURLM* handle;
    };
    static constexpr size_t keptHandles = 4;
    std::mutex mutex;
    std::deque<Idle> idle; // longest idle first
};

// Never destroyed: a detached worker may end its task while the process exits; the system closes
// the kept connections then.
ConnectionPool& connectionPool()
{
    static ConnectionPool* pool = new ConnectionPool;
    return *pool;
}

// Sockets closed on exec, so that a connection kept for later requests never lives on in a
// program this process starts.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address)
{
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// What a running task needs of its session.
struct SessionQueue
{
    URLSessionDataDelegate* delegate = nullptr;
    // Held around every delegate call: the session's serial queue.
    std::mutex callbackMutex;
};

class CurlDataTask;

} // namespace

struct URLSession::Impl : SessionQueue
{
    std::mutex tasksMutex;
    std::vector<std::shared_ptr<CurlDataTask>> tasks;
    bool invalidated = false;

    void endTasks(bool cancel);
};

namespace {

class CurlDataTask final : public URLSessionDataTask
{
public:
    CurlDataTask(SessionQueue* owner, const URLRequest& request, std::string trustAnchor, bool anchorReadable)
        : session(owner)
        , request(request)
        , trustAnchor(std::move(trustAnchor))
        , anchorReadable(anchorReadable)
    {}

    void resume() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A second resume, or one after detach, does nothing.
        if (started || session == nullptr)
            return;
        started = true;
        // The thread uses a bare this; the session holds a shared pointer to the task until detach
        // has joined the thread.
        thread = std::thread([this] { run(); });
    }

    void cancel() override
    {
        // The flag is set before the wake-up so that the loop finds it when the poll returns.
        // Holding the mutex keeps the multi handle from being cleaned up during the call, as run
        // clears multi under the same mutex first.
        cancelled.store(true);
        std::lock_guard<std::mutex> lock(mutex);
        if (multi != nullptr)
            curl_multi_wakeup(multi);
    }

    int64_t countOfBytesExpectedToReceive() const override { return expected.load(); }

    // Called by the session only. Afterwards the task never runs and never calls the delegate.
    void detach(bool cancelRunning)
    {
        if (cancelRunning)
            cancel();
        // The thread is moved out and joined without the mutex, because run takes that mutex
        // itself and would block for ever. The caller must not be the task's own thread, which
        // cannot join itself.
        std::thread running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = std::move(thread);
            // Marks a task that never ran as started, so that a later resume cannot launch it.
            started = true;
        }
        if (running.joinable())
            running.join();
        std::lock_guard<std::mutex> lock(mutex);
        // Cleared after the join, since the running thread reads session without the lock.
        session = nullptr;
    }

private:
    SessionQueue* session;
    const URLRequest request;
    const std::string trustAnchor;
    const bool anchorReadable;

    std::mutex mutex; // guards thread, started, session, multi
    std::thread thread;
    bool started = false;
    CURLM* multi = nullptr;

    CURL* easy = nullptr; // the task's thread alone uses it
    std::atomic<bool> cancelled{false};
    std::atomic<int64_t> expected{URLSessionTransferSizeUnknown};
    bool delegateFailed = false;
    bool timedOut = false;
    // The status of the reply whose header lines are arriving, and whether a redirect of a
    // request with a body pointed at another origin.
    long replyStatus = 0;
    bool redirectRefused = false;
    // A call of the multi interface failed: its handle is not kept for another task.
    bool multiFailed = false;

    bool bodyStaysWithItsOrigin() const { return request.httpMethod != "GET" || !request.httpBody.empty(); }

    // Runs for every header line of every reply, redirects included, before curl acts on them.
    static size_t onHeader(char* bytes, size_t size, size_t count, void* userData)
    {
        CurlDataTask* task = static_cast<CurlDataTask*>(userData);
        const size_t length = size * count;
        const std::string_view line(bytes, length);
        const long status = statusOfLine(line);
        if (status >= 0) {
            task->replyStatus = status;
            return length;
        }
        std::string location;
        if (!task->bodyStaysWithItsOrigin() || task->replyStatus < 300 || task->replyStatus > 399
            || !locationOfLine(line, location))
            return length;
        char* effective = nullptr;
        curl_easy_getinfo(task->easy, CURLINFO_EFFECTIVE_URL, &effective);
        const std::string current = effective != nullptr ? effective : "";
        const std::string origin = originOf(current, current);
        if (!origin.empty() && originOf(current, location) == origin)
            return length;
        task->redirectRefused = true;
        return 0;
    }

    static size_t onData(char* bytes, size_t size, size_t count, void* userData)
    {
        CurlDataTask* task = static_cast<CurlDataTask*>(userData);
        const size_t length = size * count;
        // CURL_WRITEFUNC_ERROR aborts the transfer; run later turns the resulting error into a
        // cancellation because cancelled is set.
        if (task->cancelled.load())
            return CURL_WRITEFUNC_ERROR;
        curl_off_t announced = -1;
        // Stored before the delegate call so that the delegate can already ask for the expected
        // size; curl gives -1 when the server announced none.
        if (curl_easy_getinfo(task->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
            task->expected.store(announced >= 0 ? announced : URLSessionTransferSizeUnknown);
        if (length == 0)
            return 0;
        try {
            std::lock_guard<std::mutex> lock(task->session->callbackMutex);
            task->session->delegate->didReceiveData(*task, reinterpret_cast<const uint8_t*>(bytes), length);
        } catch (...) {
            // An exception must not travel through curl's C code, so it becomes a flag that run
            // reports after the transfer.
            task->delegateFailed = true;
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    // A null error tells the delegate that the transfer succeeded; an HTTP error status also ends
    // this way, since curl is not told to fail on it.
    void complete(const URLError* error)
    {
        try {
            std::lock_guard<std::mutex> lock(session->callbackMutex);
            session->delegate->didCompleteWithError(*this, error);
        } catch (...) {
            // The delegate's failure has nowhere to go: this is the task's last word.
        }
    }

    void completeWith(int code, const std::string& description)
    {
        URLError error;
        error.code = code;
        error.description = description;
        complete(&error);
    }

    void run()
    {
        if (!anchorReadable) {
            completeWith(URLErrorSecureConnectionFailed,
                         "the trust anchor file named by OV_TRUST_ANCHOR cannot be read");
            return;
        }
        easy = curl_easy_init();
        CURLM* handle = connectionPool().take(trustAnchor);
        curl_slist* headers = nullptr;
        char detail[CURL_ERROR_SIZE] = {};
        CURLcode result = handle != nullptr && easy != nullptr ? configure(headers, detail) : CURLE_OUT_OF_MEMORY;
        bool stoppedByCancel = false;
        if (result == CURLE_OK) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                multi = handle;
            }
            result = transfer(handle, stoppedByCancel);
            std::lock_guard<std::mutex> lock(mutex);
            multi = nullptr;
        }
        if (handle != nullptr && easy != nullptr && curl_multi_remove_handle(handle, easy) != CURLM_OK)
            multiFailed = true;
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        easy = nullptr;
        curl_slist_free_all(headers);
        // A transfer that did not end cleanly has closed its connection; the handle serves on.
        if (handle != nullptr && !multiFailed)
            connectionPool().give(trustAnchor, handle);
        else if (handle != nullptr)
            curl_multi_cleanup(handle);

        if (stoppedByCancel || (result != CURLE_OK && cancelled.load() && !delegateFailed)) {
            completeWith(URLErrorCancelled, "cancelled");
            return;
        }
        if (delegateFailed) {
            completeWith(URLErrorUnknown, "the delegate failed to take the data");
            return;
        }
        if (redirectRefused) {
            completeWith(URLErrorUnknown, "a redirect would have taken the request's body to another host");
            return;
        }
        if (timedOut) {
            completeWith(URLErrorTimedOut, "no progress for " + std::to_string(timeoutMilliseconds() / 1000) + " s");
            return;
        }
        if (result != CURLE_OK) {
            const URLError error = errorFor(result, detail);
            complete(&error);
            return;
        }
        complete(nullptr);
    }

    // Bytes moved so far in either direction, headers included.
    curl_off_t bytesMoved() const
    {
        curl_off_t received = 0;
        curl_off_t sent = 0;
        long headers = 0;
        curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
        return received + sent + headers;
    }

    // Runs the transfer to its end. The time-out is the time without a byte moved, counted
    // from the start, so it covers name lookup, connection and TLS set-up as well.
    CURLcode transfer(CURLM* handle, bool& stoppedByCancel)
    {
        if (curl_multi_add_handle(handle, easy) != CURLM_OK) {
            multiFailed = true;
            return CURLE_OUT_OF_MEMORY;
        }
        using Clock = std::chrono::steady_clock;
        const auto idleLimit = std::chrono::milliseconds(timeoutMilliseconds());
        auto lastProgress = Clock::now();
        curl_off_t moved = 0;
        for (;;) {
            if (cancelled.load()) {
                stoppedByCancel = true;
                return CURLE_ABORTED_BY_CALLBACK;
            }
            int running = 0;
            if (curl_multi_perform(handle, &running) != CURLM_OK) {
                multiFailed = true;
                return CURLE_OUT_OF_MEMORY;
            }
            if (running == 0)
                break;
            const auto now = Clock::now();
            const curl_off_t movedNow = bytesMoved();
            if (movedNow != moved) {
                moved = movedNow;
                lastProgress = now;
            }
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress);
            if (idle >= idleLimit) {
                timedOut = true;
                return CURLE_OPERATION_TIMEDOUT;
            }
            const int wait = static_cast<int>(std::min<long long>(250, (idleLimit - idle).count()));
            if (curl_multi_poll(handle, nullptr, 0, wait, nullptr) != CURLM_OK) {
                multiFailed = true;
                return CURLE_OUT_OF_MEMORY;
            }
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(handle, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                return message->data.result;
        }
        return CURLE_GOT_NOTHING;
    }

    long long timeoutMilliseconds() const
    {
        // Rounds up to whole seconds: 0.2 becomes 1000 ms and 2.5 becomes 3000 ms. The upper bound
        // keeps the conversion to an integer in range.
        const double seconds = std::clamp(std::ceil(request.timeoutInterval), 1.0, 1e7);
        return static_cast<long long>(seconds * 1000);
    }

    CURLcode configure(curl_slist*& headers, char* detail)
    {
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, useTrustStore);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &trustAnchor);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        if (request.lowSpeedLimit > 0 && request.lowSpeedTime > 0) {
            const long limit = static_cast<long>(std::min<uint64_t>(request.lowSpeedLimit, LONG_MAX));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limit);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTime));
        }

        for (const auto& field : request.headerFields) {
            if (strcasecmp(field.first.c_str(), "Content-Length") == 0)
                continue;
            // "Name;" is curl's way of sending a header with an empty value.
            const std::string line = field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
            headers = curl_slist_append(headers, line.c_str());
        }
        headers = curl_slist_append(headers, "Expect:");
        if (headers == nullptr)
            return CURLE_OUT_OF_MEMORY;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

        if (!request.httpBody.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.httpBody.data());
            // A server that leaves a body unread (some do, for a GET) would take its bytes for
            // the start of the next request: a connection that carried a body ends with it.
            curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        }
        if (request.httpMethod != "GET" || !request.httpBody.empty())
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());
        return curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    }
};

} // namespace

// The list is swapped out under the lock and the joins happen outside it, so a delegate call that
// asks for a new task gets null instead of blocking. A second call finds an empty list.
void URLSession::Impl::endTasks(bool cancel)
{
    std::vector<std::shared_ptr<CurlDataTask>> ending;
    {
        std::lock_guard<std::mutex> lock(tasksMutex);
        invalidated = true;
        ending.swap(tasks);
    }
    for (const auto& task : ending)
        task->detach(cancel);
}

URLSession::URLSession(URLSessionDataDelegate* delegate) : impl(std::make_unique<Impl>())
{
    initialiseCurlOnce();
    impl->delegate = delegate;
}

URLSession::~URLSession()
{
    // After this no delegate call can arrive, so the delegate has to outlive the session but no
    // longer.
    impl->endTasks(true);
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(const URLRequest& request)
{
    std::string anchor;
    const bool anchorReadable = readTrustAnchor(anchor);
    std::lock_guard<std::mutex> lock(impl->tasksMutex);
    if (impl->invalidated)
        return nullptr;
    auto task = std::make_shared<CurlDataTask>(impl.get(), request, std::move(anchor), anchorReadable);
    impl->tasks.push_back(task);
    return task;
}

void URLSession::finishTasksAndInvalidate()
{
    // Blocks until running tasks have finished; a task that was never resumed is dropped without a
    // completion call.
    impl->endTasks(false);
}

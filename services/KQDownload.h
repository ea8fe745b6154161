#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class KQData;
class NSDownloadHelper;

// One blocking HTTPS request ("https://" + host + path) into a caller's KQData. An object serves
// one request; cancelDownload may come from any thread while another waits in getFile.
class KQDownload
{
public:
    // Any value other than POST sends GET.
    enum DownloadMode : int
    {
        GET = 0,
        POST = 1
    };
    typedef void (*Callback)(uint64_t bytesStored, void* args);

    KQDownload(const std::string& host, const std::string& path, const std::string& userAgent,
               const std::string& contentType);
    virtual ~KQDownload();
    KQDownload(const KQDownload&) = delete;
    KQDownload& operator=(const KQDownload&) = delete;

    // True when the reply fills `data` exactly as announced, or when the server announced no
    // length (the caller judges the content then). The target and what the callback uses are
    // not owned; the callback runs on the transfer's own thread. `timeoutSeconds` is the time
    // without progress after which the request fails.
    bool getFile(KQData* data, Callback callback, void* args, uint64_t segSize, int timeoutSeconds, DownloadMode mode,
                 const std::string& body);
    void cancelDownload();

    // Set before getFile. A reply longer than `bytes` fails at its first byte beyond, or at once
    // when its announced length is beyond; none by default. A target made with a fixed size
    // takes no more than that size in any case.
    void setReplyLimit(uint64_t bytes) { replyLimit = bytes; }
    // Set before getFile. A transfer slower than `bytesPerSecond` for `seconds` in a row fails
    // as a time-out does, so that a server dripping a byte now and then cannot hold it for
    // ever; the default lies far below any real download's pace.
    void setLowSpeedLimit(uint64_t bytesPerSecond, int seconds)
    {
        lowSpeedBytesPerSecond = bytesPerSecond;
        lowSpeedSeconds = seconds;
    }

private:
    NSDownloadHelper* delegate = nullptr;
    std::atomic<bool> active{true};
    std::string host;
    std::string path;
    std::string userAgent;
    std::string contentType;
    uint64_t replyLimit = UINT64_MAX;
    // Under 1 KiB a second for a minute: far below the pace of any real download, while a drip
    // fails about a minute after it began.
    uint64_t lowSpeedBytesPerSecond = 1024;
    int lowSpeedSeconds = 60;
    // Held while delegate is read or changed: the delegate lives until getFile cleared it.
    std::mutex delegateMutex;
};

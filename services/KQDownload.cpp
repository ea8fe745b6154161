#include "services/KQDownload.h"

#include "services/NSDownloadHelper.h"
#include "platform/foundation/URLRequest.h"

#include <memory>

// The body goes out as ASCII with every character outside it replaced by '?', one per UTF-8
// sequence (a stray byte counts as one).
static std::string lossyAscii(const std::string& text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ascii.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // A byte that cannot lead a sequence keeps the length 1.
        size_t length = 1;
        if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        // Stops at the first byte that does not continue the sequence, so a cut one swallows
        // nothing after it: E2 82 41 gives "?A".
        size_t next = i + 1;
        while (next < i + length && next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        ascii.push_back('?');
        i = next;
    }
    return ascii;
}

KQDownload::KQDownload(const std::string& host, const std::string& path, const std::string& userAgent,
                       const std::string& contentType)
    : host(host)
    , path(path)
    , userAgent(userAgent)
    , contentType(contentType)
{}

KQDownload::~KQDownload() = default;

bool KQDownload::getFile(KQData* data, Callback callback, void* args, uint64_t segSize, int timeoutSeconds,
                         DownloadMode mode, const std::string& body)
{
    if (data == nullptr)
        return false;

    URLRequest request;
    request.url = "https://" + host + path;
    request.timeoutInterval = static_cast<double>(timeoutSeconds);
    request.lowSpeedLimit = lowSpeedBytesPerSecond;
    request.lowSpeedTime = lowSpeedSeconds;
    request.httpMethod = mode == POST ? "POST" : "GET";
    request.setValue(userAgent, "User-Agent");
    request.setValue(contentType + "; charset=UTF-8", "Content-Type");
    if (!body.empty()) {
        request.httpBody = lossyAscii(body);
        request.setValue(std::to_string(request.httpBody.size()), "Content-Length");
    }

    auto helper = std::make_unique<NSDownloadHelper>();
    helper->setReplyLimit(replyLimit);
    {
        std::lock_guard<std::mutex> lock(delegateMutex);
        delegate = helper.get();
    }
    const bool result = helper->downloadURL(request, data, callback, args, segSize);
    {
        std::lock_guard<std::mutex> lock(delegateMutex);
        active.exchange(false);
        delegate = nullptr;
    }
    return result;
}

void KQDownload::cancelDownload()
{
    // Held through the call, so getFile cannot destroy the helper in the middle of it.
    std::lock_guard<std::mutex> lock(delegateMutex);
    if (delegate != nullptr && active.load())
        delegate->cancelDownload();
}

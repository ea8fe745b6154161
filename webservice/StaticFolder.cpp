#include "webservice/StaticFolder.h"

#include "webservice/WebReply.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

static bool isPlainRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes path.size() so that the empty part after a trailing slash is visited too.
    // For "a/b", start runs 0, 2, 4 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        // Compares whole parts, so a name such as "a..b" is accepted.
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The comparison minds letter case: ".PNG" falls through to the general binary type.
static std::string contentTypeFor(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    if (extension == ".html" || extension == ".htm")
        return "text/html";
    if (extension == ".json")
        return "application/json";
    if (extension == ".xml")
        return "text/xml";
    if (extension == ".png")
        return "image/png";
    if (extension == ".txt")
        return "text/plain";
    return "application/octet-stream";
}

bool replyWithStaticFile(const std::string& folder, const std::string& relativePath, WebReply& reply,
                         uint64_t bytesPerSecond)
{
    if (!isPlainRelativePath(relativePath))
        return false;
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path file = std::filesystem::canonical(root / relativePath, error);
    if (error)
        return false;
    const auto [rootEnd, fileRest] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end() || !std::filesystem::is_regular_file(file, error))
        return false;
    const uintmax_t length = std::filesystem::file_size(file, error);
    if (error)
        return false;
    auto input = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*input)
        return false;

    reply.contentType = contentTypeFor(file);
    // Only packages are paced: pictures, file lists and pages go at once. Paced, a tenth of a
    // second's worth goes out every 100 ms.
    if (file.extension() != ".ovpackage")
        bytesPerSecond = 0;
    const size_t blockSize =
        bytesPerSecond > 0 ? static_cast<size_t>(std::clamp<uint64_t>(bytesPerSecond / 10, 1, 256 * 1024)) : 256 * 1024;
    const int pause = bytesPerSecond > 0 ? 100 : 0;
    reply.stream(static_cast<int64_t>(length), [input, length, blockSize, pause](WebReplyStream& out) {
        std::vector<char> block(blockSize);
        uintmax_t left = length;
        while (left > 0) {
            const size_t want = left < block.size() ? static_cast<size_t>(left) : block.size();
            if (!input->read(block.data(), static_cast<std::streamsize>(want)))
                return false;
            if (!out.write(block.data(), want))
                return false;
            left -= want;
            if (pause > 0 && left > 0 && !out.pause(pause))
                return false;
        }
        return true;
    });
    return true;
}

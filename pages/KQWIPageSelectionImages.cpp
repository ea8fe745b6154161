// The product image loader: a worker that keeps the image cache up to date and decodes each
// product's picture once; the idle step gives the pictures to the products.
#include "pages/KQWIPageSelection.h"

#include "catalogue/WebInstallerData.h"
#include "services/KQDownload.h"
#include "base/KQCrypto.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CBitmap.h"

#include <atomic>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// Replies and cached files above this size are no product image; nor is a picture wider or
// higher than maxImageSide pixels.
constexpr uint64_t maxImageBytes = 2 * 1024 * 1024;
constexpr uint32_t maxImageSide = 2048;

uint32_t bigEndian32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// A PNG image whose header announces a size the panel can take; decoding stops at the header
// otherwise, before anything is allocated for the pixels.
VSTGUI::PlatformBitmapPtr decodeImage(const uint8_t* bytes, uint64_t size)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes == nullptr || size < 24 || size > maxImageBytes || std::memcmp(bytes, signature, 8) != 0
        || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return nullptr;
    const uint32_t width = bigEndian32(bytes + 16);
    const uint32_t height = bigEndian32(bytes + 20);
    if (width == 0 || height == 0 || width > maxImageSide || height > maxImageSide)
        return nullptr;
    return VSTGUI::IPlatformBitmap::createFromMemory(bytes, static_cast<uint32_t>(size));
}

// The bytes of the cached file; empty when the path holds no regular file of at most
// maxImageBytes. A pipe, a folder or a device in its place is neither read nor waited on.
std::vector<uint8_t> readCachedFile(const std::string& path)
{
    uint64_t size = 0;
    const int fd = KQData::openRegularFile(path.c_str(), size);
    if (fd < 0)
        return {};
    KQData bytes;
    const bool read = size <= maxImageBytes && bytes.readFrom(fd, size, 0);
    close(fd);
    if (!read)
        return {};
    return std::vector<uint8_t>(bytes.getPtr(), bytes.getPtr() + bytes.getSize());
}

// The digest in the catalogue's form (32 lower-case hexadecimal digits); empty for no bytes.
std::string digestOf(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return {};
    KQCrypto::md5Context context;
    KQCrypto::md5(bytes.data(), bytes.size(), &context);
    return KQCrypto::encodeHex(context.digest, sizeof context.digest);
}

// Cancels a reply that grows past maxImageBytes; runs on the transfer's thread.
struct ReplyLimit
{
    KQDownload* transfer;
    std::atomic<bool> exceeded{false};

    static void check(uint64_t bytesStored, void* args)
    {
        auto* limit = static_cast<ReplyLimit*>(args);
        if (bytesStored <= maxImageBytes || limit->exceeded.exchange(true))
            return;
        limit->transfer->cancelDownload();
    }
};

} // namespace

// The loader's thread touches the page, never the catalogue; the page lives until the loader
// has returned and the worker group has counted it out (stopAndWaitForWorkers).
void* KQWIPageSelection::handleImageDownloadFunc(void* context)
{
    auto* page = static_cast<KQWIPageSelection*>(context);
    page->imageLoaderRunning.exchange(true);
    page->loadImages();
    // From here on a show may start the next loader, which takes new requests.
    page->imageLoaderRunning.exchange(false);
    return nullptr;
}

// Main thread, while no loader runs. Without a download location or a product nothing is
// asked for.
void KQWIPageSelection::takeImageRequests()
{
    imageHost.clear();
    imageRequests.clear();
    if (data == nullptr || data->downloadLocations.empty())
        return;
    imageHost = data->downloadLocations[0].host;
    for (size_t i = 0; i < data->products.size(); ++i) {
        const Product& product = data->products[i];
        imageRequests.push_back({i, product.id, product.imageUrl, product.imageHash});
    }
}

// The main thread gives the products their pictures (takeLoadedImages).
void KQWIPageSelection::loadImages()
{
    const std::string cache = KQWIDataHelper::getImageCachePath();
    for (const ImageRequest& request : imageRequests) {
        const std::string path = cache + "product_" + std::to_string(request.productId) + ".png";
        std::string url = request.imageUrl;
        KQWIDataHelper::replaceAll(url, " ", "%20");
        // Read once: the digest and the picture come from the same bytes.
        const std::vector<uint8_t> cached = readCachedFile(path);
        const bool current = !cached.empty() && digestOf(cached) == request.imageHash;
        VSTGUI::PlatformBitmapPtr fetched;
        if (!request.imageUrl.empty() && !current && url != "/")
            fetched = fetchImage(imageHost, url, path);
        const size_t i = request.productIndex;
        if (imageTried.size() <= i)
            imageTried.resize(i + 1, false);
        if (!imageTried[i]) {
            imageTried[i] = true;
            VSTGUI::PlatformBitmapPtr bitmap = fetched ? fetched : decodeImage(cached.data(), cached.size());
            if (bitmap) {
                std::lock_guard<std::mutex> guard(imageMutex);
                loadedImages.push_back({i, request.productId, std::move(bitmap)});
            }
        }
        if (imageLoaderStop.load())
            return;
    }
}

// The fetched picture, or null. A reply replaces the cached file only when it is a usable
// picture, so a failed, cut-short or foreign reply leaves the old file whole.
VSTGUI::PlatformBitmapPtr KQWIPageSelection::fetchImage(const std::string& host, const std::string& url,
                                                        const std::string& path)
{
    KQData reply;
    KQDownload transfer(host, url, "KQ Download Client 1.0", "Content-Type:multipart/form-data");
    ReplyLimit limit{&transfer};
    {
        std::lock_guard<std::mutex> guard(imageMutex);
        if (imageLoaderStop.load())
            return nullptr;
        imageTransfer = &transfer;
    }
    const bool received = transfer.getFile(&reply, ReplyLimit::check, &limit, 32768, 30, KQDownload::GET, "");
    {
        std::lock_guard<std::mutex> guard(imageMutex);
        imageTransfer = nullptr;
    }
    if (!received || limit.exceeded.load() || reply.getSize() == 0)
        return nullptr;
    VSTGUI::PlatformBitmapPtr fetched = decodeImage(reply.getPtr(), reply.getSize());
    // An unwritable cache only costs the next show another transfer.
    if (fetched)
        kq_replacefile(path, reply.getPtr(), reply.getSize(), 0644);
    return fetched;
}

void KQWIPageSelection::takeLoadedImages()
{
    std::vector<LoadedImage> taken;
    {
        std::lock_guard<std::mutex> guard(imageMutex);
        taken.swap(loadedImages);
    }
    for (LoadedImage& loaded : taken) {
        if (loaded.productIndex >= data->products.size())
            continue;
        Product& product = data->products[loaded.productIndex];
        if (product.id != loaded.productId || product.image != nullptr)
            continue;
        auto* bitmap = new VSTGUI::CBitmap(std::move(loaded.bitmap));
        product.image = bitmap;
        productImages.emplace_back(bitmap, false);
    }
}

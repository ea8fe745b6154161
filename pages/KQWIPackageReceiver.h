#pragma once

#include "base/KQCrypto.h"
#include "base/KQDownloadFile.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Checks and stores a package while its transfer fills the buffer: one thread digests the bytes
// from offset 20 on (what the package's digest covers), another writes them into the package's
// file of the download folder, so that neither waits for the whole package and the transfer
// waits for neither. The transfer's thread announces what arrived; the owner finishes, checks
// the package with the digest and keeps the file, or drops the receiver, which removes it.
class KQWIPackageReceiver
{
public:
    // `image`, of `size` bytes, is filled from its start and outlives the receiver. A file that
    // cannot be made makes keep fail.
    KQWIPackageReceiver(const uint8_t* image, uint64_t size, const std::string& fileName);
    ~KQWIPackageReceiver();
    KQWIPackageReceiver(const KQWIPackageReceiver&) = delete;
    KQWIPackageReceiver& operator=(const KQWIPackageReceiver&) = delete;

    // The first `count` bytes of the image are in place. Any thread.
    void arrived(uint64_t count);
    // Once the whole image is in place: waits until both threads have taken it and leaves the
    // MD5 of the image from offset 20 on in `digest` (16 bytes).
    void finish(uint8_t* digest);
    // After finish: gives the file its name (`path`); false when it could not be made or
    // written whole, and it is gone then.
    bool keep(std::string& path);

private:
    // Waits until more than `taken` bytes are in place or the receiver stops; the bytes in
    // place then, `taken` when it stops.
    uint64_t waitBeyond(uint64_t taken);
    void digestImage();
    void writeImage();

    const uint8_t* image;
    uint64_t size;
    KQDownloadFile file;
    bool fileMade = false;
    bool written = false;
    KQCrypto::md5Context digest{};
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t available = 0;
    bool stopping = false;
    std::thread digester;
    std::thread writer;
};

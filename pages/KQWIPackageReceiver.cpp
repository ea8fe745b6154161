#include "pages/KQWIPackageReceiver.h"

#include "base/KQPackage.h"

#include <algorithm>
#include <cstring>

KQWIPackageReceiver::KQWIPackageReceiver(const uint8_t* image, uint64_t size, const std::string& fileName)
    : image(image)
    , size(size)
{
    fileMade = file.open(fileName);
    digester = std::thread(&KQWIPackageReceiver::digestImage, this);
    writer = std::thread(&KQWIPackageReceiver::writeImage, this);
}

KQWIPackageReceiver::~KQWIPackageReceiver()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (digester.joinable())
        digester.join();
    if (writer.joinable())
        writer.join();
}

void KQWIPackageReceiver::arrived(uint64_t count)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        available = std::min(std::max(available, count), size);
    }
    changed.notify_all();
}

void KQWIPackageReceiver::finish(uint8_t* result)
{
    arrived(size);
    digester.join();
    writer.join();
    std::memcpy(result, digest.digest, sizeof digest.digest);
}

bool KQWIPackageReceiver::keep(std::string& path)
{
    if (!written) {
        file.discard();
        return false;
    }
    return file.keep(path);
}

uint64_t KQWIPackageReceiver::waitBeyond(uint64_t taken)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return available > taken || stopping; });
    return stopping && available <= taken ? taken : available;
}

void KQWIPackageReceiver::digestImage()
{
    digest.init();
    for (uint64_t taken = packageVersionOffset; taken < size;) {
        const uint64_t inPlace = waitBeyond(taken);
        if (inPlace <= taken)
            break;
        digest.update(image + taken, inPlace - taken);
        taken = inPlace;
    }
    digest.final();
}

void KQWIPackageReceiver::writeImage()
{
    bool failed = !fileMade;
    uint64_t taken = 0;
    while (!failed && taken < size) {
        const uint64_t inPlace = waitBeyond(taken);
        if (inPlace <= taken)
            break;
        failed = !file.write(image + taken, inPlace - taken);
        taken = inPlace;
    }
    written = !failed && taken == size;
}

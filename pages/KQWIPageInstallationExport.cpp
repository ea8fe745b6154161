// The export worker: every downloaded package, back to back behind the bundle header, in one
// installer bundle file. The bundle is written to a new file beside the chosen one, flushed to
// its device and renamed over the chosen one only when it is complete, so a failed export
// leaves no partial bundle behind and an earlier bundle at that path whole; the folder is
// flushed after the rename, so that the bundle is on the drive, under its name, once the page
// says so and the user takes the drive away.
#include "pages/KQWIPageInstallation.h"

#include "catalogue/KQWIInstallerBundle.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQData.h"
#include "base/KQWIDataHelper.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t copyBufferSize = size_t(128) << 10;

// A new file in the folder of `path`, made with the usual permissions; -1 when none can be made.
// Its name is short whatever the chosen one's length, so any name the folder takes can be chosen.
int createBeside(const std::string& path, std::string& temporary)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/.ovbundle-%08x", static_cast<unsigned>(random()));
        temporary = folder + name;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const uint8_t* at, uint64_t left)
{
    while (left > 0) {
        const ssize_t written = write(fd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= static_cast<uint64_t>(written);
    }
    return true;
}

// Appends the whole file at `path` through `buffer`; false when it cannot be read, is empty or
// a write fails. Anything but a regular file there (a pipe, a device, a folder) is neither read
// nor waited on.
bool appendFile(int fd, const std::string& path, std::vector<uint8_t>& buffer)
{
    uint64_t size = 0;
    const int in = KQData::openRegularFile(path.c_str(), size);
    if (in < 0)
        return false;
    uint64_t copied = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!writeAll(fd, buffer.data(), static_cast<uint64_t>(got))) {
            ok = false;
            break;
        }
        copied += static_cast<uint64_t>(got);
    }
    close(in);
    return ok && copied > 0;
}

// Flushes the folder of `path` to its device, and with it the entry a rename put there.
bool syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

void discard(int fd, const std::string& temporary)
{
    if (fd < 0)
        return;
    close(fd);
    unlink(temporary.c_str());
}

bool fail(const char* title, const char* detail)
{
    KQWIDataHelper::lastErrorStr1 = title;
    KQWIDataHelper::lastErrorStr2 = detail;
    return false;
}

bool headerFailed()
{
    return fail("Error (ExportError 2)", "Couldn't write header data");
}

// False with the last-error texts when the bundle could not be written; `stopped` when the page
// asked its workers to end, which also leaves the chosen file as it was.
bool exportBundle(KQWIPageInstallation* page, bool& stopped)
{
    WebInstallerData* data = page->data;
    const size_t count = std::min(data->downloadedPaths.size(), data->downloadedLabels.size());
    KQData header;
    std::string temporary;
    int fd = -1;
    if (!page->exportPath.empty()
        && KQWIInstallerBundle::buildHeader(header, data->destinationPlatform, static_cast<uint32_t>(count),
                                            data->replyText))
        fd = createBeside(page->exportPath, temporary);
    if (fd < 0 || !writeAll(fd, header.getPtr(), header.getSize())) {
        discard(fd, temporary);
        return headerFailed();
    }
    header.dealloc();
    // Packages are copied through one buffer rather than read whole.
    std::vector<uint8_t> buffer(copyBufferSize);
    for (size_t i = 0; i < count; ++i) {
        if ((stopped = page->stopRequested.load())) {
            discard(fd, temporary);
            return false;
        }
        if (!appendFile(fd, data->downloadedPaths[i], buffer)) {
            discard(fd, temporary);
            return fail("Error (ExportError 3)", "Couldn't write package data");
        }
        page->updateStatus({"Exporting " + data->downloadedLabels[i], InstallationStatus::stateExporting,
                            InstallationStatus::fraction(i + 1, count)});
    }
    const bool synced = fsync(fd) == 0;
    if (close(fd) != 0 || !synced || std::rename(temporary.c_str(), page->exportPath.c_str()) != 0) {
        unlink(temporary.c_str());
        return headerFailed();
    }
    // The complete bundle stays under its name; only its entry may not have reached the drive.
    if (!syncFolderOf(page->exportPath))
        return headerFailed();
    return true;
}

} // namespace

void* KQWIPageInstallation::handleExportFunc(void* argument)
{
    auto* page = static_cast<KQWIPageInstallation*>(argument);
    page->exportOk = true;
    bool stopped = false;
    page->exportOk = exportBundle(page, stopped);
    if (stopped)
        return nullptr;
    page->updateStatus({"", InstallationStatus::stateFinished, 0.0f});
    page->reportResult(page->exportOk ? resultExported : resultExportFailed);
    return nullptr;
}

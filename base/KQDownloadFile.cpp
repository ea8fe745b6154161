#include "base/KQDownloadFile.h"

#include "base/KQWIDataHelper.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

static std::string partialName(const std::string& name)
{
    return name + ".partial";
}

KQDownloadFile::~KQDownloadFile()
{
    discard();
}

bool KQDownloadFile::open(const std::string& fileName)
{
    discard();
    failed = true;
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos)
        return false;
    folder = KQWIDataHelper::openDownloadFolder();
    if (folder < 0)
        return false;
    name = fileName;
    // A partial file left by an earlier run goes; the new one is made exclusively, never
    // through a link.
    const std::string partial = partialName(name);
    if (unlinkat(folder, partial.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    file = openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    failed = file < 0;
    return !failed;
}

bool KQDownloadFile::write(const uint8_t* bytes, uint64_t size)
{
    while (!failed && size > 0) {
        const size_t piece = size < (uint64_t(1) << 30) ? static_cast<size_t>(size) : size_t(1) << 30;
        const ssize_t written = ::write(file, bytes, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failed = true;
            break;
        }
        bytes += written;
        size -= static_cast<uint64_t>(written);
    }
    return !failed;
}

bool KQDownloadFile::keep(std::string& path)
{
    if (file >= 0 && close(file) != 0)
        failed = true;
    file = -1;
    // What stood under the name goes first: a rename over an existing file makes ext4 allocate
    // and start writing out the new file's blocks before it returns (milliseconds a package),
    // which a download folder does not need. The rename still replaces anything (a link
    // included) that appears meanwhile, and never follows it; a folder stays and fails it.
    if (!failed)
        unlinkat(folder, name.c_str(), 0);
    if (failed || renameat(folder, partialName(name).c_str(), folder, name.c_str()) != 0) {
        failed = true;
        discard();
        return false;
    }
    close(folder);
    folder = -1;
    path = KQWIDataHelper::getDownloadFolder() + "/" + name;
    return true;
}

void KQDownloadFile::discard()
{
    if (file >= 0)
        close(file);
    file = -1;
    if (folder >= 0) {
        unlinkat(folder, partialName(name).c_str(), 0);
        close(folder);
    }
    folder = -1;
}

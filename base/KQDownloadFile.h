#pragma once

#include <cstdint>
#include <string>

// A new file of the user's private download folder (KQWIDataHelper::getDownloadFolder), written
// in pieces under a partial name and given its own name only by keep, which replaces whatever
// stood under that name. Nothing is ever written through a link or into a file another process
// made, and a file that is not kept is removed. One thread at a time.
class KQDownloadFile
{
public:
    KQDownloadFile() = default;
    ~KQDownloadFile();
    KQDownloadFile(const KQDownloadFile&) = delete;
    KQDownloadFile& operator=(const KQDownloadFile&) = delete;

    // False when `fileName` is not a plain name, the folder is not private to the user, or the
    // file cannot be made.
    bool open(const std::string& fileName);
    // Appends the bytes; false, and nothing more is written, once a write stopped short.
    bool write(const uint8_t* bytes, uint64_t size);
    // Closes the file and gives it its name; on success `path` names it. False when open or a
    // write failed, and the file is gone then.
    bool keep(std::string& path);
    // Removes the file unless it was kept.
    void discard();

private:
    std::string name;
    int folder = -1;
    int file = -1;
    bool failed = false;
};

#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

// Makes every file write of this process stop short past `bytes`, as a full disk does, for the
// lifetime of the object (a process-wide limit: SIGXFSZ is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved
    {};
    void (*previous)(int) = SIG_DFL;
};

// What may stand where a private folder of ours belongs. A link to `elsewhere`, a folder of
// ours:
inline bool plantLinkedFolder(const std::string& folder, const std::string& elsewhere)
{
    std::filesystem::create_directories(elsewhere);
    std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
    std::filesystem::create_directory_symlink(elsewhere, folder);
    return true;
}

// A folder that belongs to another user; false when this process may not give it away (not root).
inline bool plantForeignFolder(const std::string& folder, const std::string&)
{
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    return chown(folder.c_str(), 65534, 65534) == 0;
}

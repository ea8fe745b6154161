#include "platform/foundation/HomeDirectory.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

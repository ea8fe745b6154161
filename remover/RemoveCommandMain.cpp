// The `rm` command of the bundle for the remover's constant command lines: removes each named
// file, an absolute path placed below the system root. Folders are not removed. As root it works
// only in a system root of root's own (systemRootIsTrusted).
#include "platform/foundation/SystemRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (geteuid() == 0 && !systemRootIsTrusted()) {
        std::fprintf(stderr, "rm: the system root %s is not root's own\n", systemRoot().c_str());
        return 1;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (path.empty() || path.front() != '/') {
            std::fprintf(stderr, "rm: %s: only absolute paths\n", argv[i]);
            status = 1;
            continue;
        }
        if (unlink(systemRootPath(path).c_str()) != 0) {
            std::fprintf(stderr, "rm: %s: %s\n", argv[i], std::strerror(errno));
            status = 1;
        }
    }
    return status;
}

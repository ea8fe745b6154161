// ov-samplecatalogue [--small] FOLDER: writes the sample catalogue that ov-webservice --catalogue
// serves, with packages of realistic sizes, or with --small of a few KiB each.
#include "tools/samplecatalogue/SampleCatalogue.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool small = argc == 3 && std::strcmp(argv[1], "--small") == 0;
    if (argc != 2 && !small) {
        std::fprintf(stderr, "usage: %s [--small] FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[argc - 1];
    SampleCatalogue::Written written;
    std::string error;
    if (!SampleCatalogue::write(folder, small ? SampleCatalogue::Sizes::small : SampleCatalogue::Sizes::realistic,
                                written, error)) {
        std::fprintf(stderr, "ov-samplecatalogue: %s\n", error.c_str());
        return 1;
    }
    std::printf("ov-samplecatalogue: %zu packages, %.1f MiB in %s\n", written.packages,
                static_cast<double>(written.bytes) / (1 << 20), folder.c_str());
    return 0;
}

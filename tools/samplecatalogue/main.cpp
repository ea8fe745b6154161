// ov-samplecatalogue FOLDER: writes the sample catalogue that ov-webservice --catalogue serves.
#include "tools/samplecatalogue/SampleCatalogue.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!SampleCatalogue::write(argv[1], error)) {
        std::fprintf(stderr, "ov-samplecatalogue: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

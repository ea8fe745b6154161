// Package images installed into a throw-away system root. Images with script nodes are left
// out: a mutated script is a shell command line, and running those is not what is tested here.
#include "base/KQPackageReader.h"
#include "base/KQWIDataHelper.h"
#include "tests/fuzz/FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::string sandbox;

bool hasScripts(const uint8_t* image, size_t size)
{
    const int64_t archive = KQPackageReader::archiveOffset(image, size);
    if (archive < 0)
        return false;
    const int32_t count = KQPackageReader::readWord(image, size, static_cast<uint64_t>(archive) + 4);
    uint64_t at = static_cast<uint64_t>(archive) + 8;
    for (int32_t i = 0; i < count; ++i) {
        KQPackageNode node;
        if (!KQPackageReader::readNode(image + at, size - at, node))
            return false;
        if (node.type == nodePreInstallScript || node.type == nodePostInstallScript)
            return true;
        at += static_cast<uint64_t>(node.length);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sandbox = fuzzsandbox::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (hasScripts(bytes, length))
        return 0;
    std::vector<uint8_t> image(bytes, bytes + length);
    // Alternate between the package's own location root and a root the caller names.
    const std::string root = length % 2 == 0 ? std::string() : sandbox + "/given";
    KQWIDataHelper::installPackage(image.data(), image.size(), root);

    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    return 0;
}

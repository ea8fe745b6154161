// The installed-status file "InstalledProducts.json" as a user's folder may hold it: loaded
// against a small catalogue, then updated with one record the way an installation saves it.
#include "catalogue/WebInstallerData.h"
#include "tests/fuzz/FuzzSandbox.h"
#include "tests/fuzz/StatusCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsandbox::enter();
    std::filesystem::create_directories(std::filesystem::path(WebInstallerData::getLocalJsonPath()).parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    const std::string path = WebInstallerData::getLocalJsonPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (length > 0)
        std::fwrite(bytes, length, 1, file);
    std::fclose(file);

    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations.resize(1);
    data.downloadLocations[0].id = 0;
    data.fileInfoMaps.push_back(statusCatalogueList());
    Product product(1, "Foo", "foo", false, true, 1);
    product.packageBaseNames.push_back("Foo");
    product.downloadLocation = &data.downloadLocations[0];
    data.products.push_back(product);
    data.loadUpdatedPackages();
    const FileInfoEntry& entry = data.fileInfoMaps[0].begin()->second.begin()->second;
    data.saveInstalledStatus(entry, fuzzsandbox::folder() + "/Foo.vst3", "1.0.0");
    return 0;
}

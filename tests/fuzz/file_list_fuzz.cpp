// A download location's "fileinfo.json", then the product assignment and package keys built on it.
#include "catalogue/WebInstallerData.h"
#include "tests/fuzz/FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsandbox::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    WebInstallerData data(nullptr, nullptr);
    FileInfoMap list;
    if (!WebInstallerData::readFileList(reinterpret_cast<const char*>(bytes), length, list))
        return 0;
    // The id 0, the first entry of fileInfoMaps and the 0 passed with each package name all belong
    // to this one location.
    data.downloadLocations.resize(1);
    data.downloadLocations[0].id = 0;
    // One product for each base name in the input, so the assignment has a product to find
    // whatever names the list holds.
    for (const auto& [baseName, group] : list) {
        Product product(1, baseName.c_str(), baseName.c_str(), false, true, 1);
        product.packageBaseNames.push_back(baseName);
        data.products.push_back(product);
    }
    data.fileInfoMaps.push_back(list);
    data.updateProductList();
    data.queryAvailablePackages();
    for (const auto& [baseName, group] : list) {
        for (const auto& [packageName, entry] : group) {
            // A copy, because the map's keys are const and the call may exchange the name.
            std::string name = packageName;
            data.validateAndExchangePackageName(name, 0);
        }
    }
    return 0;
}

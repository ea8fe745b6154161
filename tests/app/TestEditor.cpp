/*
 * Opens the real editor with no agreement accepted and fills its catalogue with one product, which
 * gives tests a known starting point.
 */
#include "tests/app/TestEditor.h"

#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"

#include <cstring>

bool TestEditor::openWithoutBus()
{
    UserData::instance().agreement = false;
    KQWIDataHelper::mkdirRecursive(KQWIDataHelper::getDataCachePath(), 0755);
    return open(nullptr);
}

Product& TestEditor::addReverb(int formatId)
{
    // Call this between open and close; after close getData() returns null.
    WebInstallerData* data = getData();
    DownloadLocation& location = data->downloadLocations.emplace_back();
    location.id = 0;
    std::strcpy(location.name, "Release");
    // Index 0 holds the file list of the location with id 0.
    data->fileInfoMaps.resize(1);
    data->vendors.emplace_back(1, "Orvanta");
    data->formats.emplace_back(formatId, "VST3", "vst3");
    Product& product = data->products.emplace_back(1, "Reverb", "Reverb", false, false, 1);
    product.formatIds = {formatId};
    product.downloadLocation = &data->downloadLocations[0];
    return product;
}

/*
 * Builds a bundle record from catalogue values; the selection text takes the whole name, not the
 * shortened copy, and treats a null name as empty.
 */
#include "catalogue/Bundle.h"

#include "catalogue/RecordTextInternal.h"

Bundle::Bundle(int32_t bundleId, const char* bundleName, const char* bundleKey, bool isHidden, bool isPublished,
               int32_t bundleVendorId)
    : id(bundleId)
    , text(std::string("Select all plugins from ") + (bundleName != nullptr ? bundleName : "")
           + " that support all selected formats")
    , hidden(isHidden)
    , published(isPublished)
    , vendorId(bundleVendorId)
{
    copyCut(name, bundleName);
    copyCut(key, bundleKey);
}

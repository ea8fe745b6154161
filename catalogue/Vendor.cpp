/*
 * Builds a vendor record whose name doubles as its key; a null name leaves both fields empty.
 */
#include "catalogue/Vendor.h"

#include "catalogue/RecordTextInternal.h"

Vendor::Vendor(int32_t vendorId, const char* vendorName)
    : id(vendorId)
    , text(std::string("Select all plugins from ") + (vendorName != nullptr ? vendorName : "")
           + " that support all selected formats")
{
    copyCut(name, vendorName);
    copyCut(key, vendorName);
}

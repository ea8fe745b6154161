#include "catalogue/Product.h"

#include "catalogue/RecordTextInternal.h"

Product::Product(int32_t productId, const char* productName, const char* productKey, bool isHidden, bool isPublished,
                 int32_t productVendorId)
    : id(productId)
    , hidden(isHidden)
    , published(isPublished)
    , vendorId(productVendorId)
{
    copyCut(name, productName);
    copyCut(key, productKey);
}

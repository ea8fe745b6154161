#pragma once

#include "platform/vstgui/UTF8String.h"

namespace VSTGUI {

// Names an image file in the application bundle's Resources folder.
class CResourceDescription
{
public:
    CResourceDescription(UTF8StringPtr name) : name(name) {}
    const UTF8String& getName() const { return name; }

private:
    UTF8String name;
};

} // namespace VSTGUI

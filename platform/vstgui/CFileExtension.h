#pragma once

#include "platform/vstgui/UTF8String.h"

#include <cstdint>

namespace VSTGUI {

// A file type offered by a file dialog: a description and an extension without the dot.
class CFileExtension
{
public:
    CFileExtension(const UTF8String& description, const UTF8String& extension, const UTF8String& mimeType = "",
                   int32_t macType = 0, const UTF8String& uti = "")
        : description(description)
        , extension(extension)
        , mimeType(mimeType)
        , uti(uti)
        , macType(macType)
    {}

    const UTF8String& getDescription() const { return description; }
    const UTF8String& getExtension() const { return extension; }
    const UTF8String& getMimeType() const { return mimeType; }
    const UTF8String& getUTI() const { return uti; }
    int32_t getMacType() const { return macType; }

private:
    UTF8String description;
    UTF8String extension;
    UTF8String mimeType;
    UTF8String uti;
    int32_t macType;
};

} // namespace VSTGUI

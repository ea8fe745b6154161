/*
 * Wraps a std::string so that C strings and std::string convert to it implicitly and it can be
 * passed where a C string is wanted.
 */
#pragma once

#include <string>

namespace VSTGUI {

using UTF8StringPtr = const char*;

// UTF-8 text held by value; a null pointer reads as the empty text.
class UTF8String
{
public:
    UTF8String() = default;
    UTF8String(const char* text) : text(text != nullptr ? text : "") {}
    UTF8String(std::string text) : text(std::move(text)) {}

    const std::string& getString() const { return text; }
    UTF8StringPtr data() const { return text.c_str(); }
    UTF8StringPtr get() const { return text.c_str(); }
    // Counts bytes, not characters: "é" has length 2.
    size_t length() const { return text.size(); }
    bool empty() const { return text.empty(); }
    // The pointer is valid only while this object lives and its text is unchanged.
    operator UTF8StringPtr() const { return text.c_str(); }
    bool operator==(const UTF8String& other) const { return text == other.text; }
    bool operator!=(const UTF8String& other) const { return text != other.text; }

private:
    std::string text;
};

} // namespace VSTGUI

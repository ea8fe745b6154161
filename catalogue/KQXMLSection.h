#pragma once

#include <cstddef>
#include <string>

class KQXMLNode;

// A reader over a small, flat XML fragment: no attributes, no escaping, no tree. It holds the
// unread rest of the fragment and hands out the inner text of one element at a time, strictly
// in document order; an element holding further elements is read by a new section on its text.
class KQXMLSection
{
public:
    // Cleans `text` (header removed once, comments removed, strip characters left out) and keeps
    // the result. `text` itself loses its header and comments in place, so pass a scratch copy.
    KQXMLSection(std::string& text, const std::string& strip, const std::string& header);
    // The same on a copy of the other object's text up to its first NUL byte.
    KQXMLSection(const KQXMLSection& other, const std::string& strip, const std::string& header);
    KQXMLSection(const KQXMLNode& node, const std::string& strip, const std::string& header);
    virtual ~KQXMLSection() = default;

    KQXMLSection& setText(std::string& newText, const std::string& strip, const std::string& header);
    KQXMLSection& assign(const KQXMLSection& other, const std::string& strip, const std::string& header);
    KQXMLSection& assign(const KQXMLNode& node, const std::string& strip, const std::string& header);

    // Reads the element standing first in the unread text when its name is `tag`: the node (when
    // given) receives its inner text and the element is consumed. False, with nothing changed,
    // when the text does not begin with "<tag>" or has no "</tag>".
    virtual bool getSection(const std::string& tag, KQXMLNode* node);
    virtual bool isEmpty() const;
    virtual std::string getText() const;

private:
    // The unread rest is text[start..]; consuming only moves `start`, so reading a long list of
    // elements does not move the rest of the text each time.
    std::string text;
    size_t start = 0;

    // Removes the header (its first occurrence) and the comments in place.
    static void removeMarkup(std::string& source, const std::string& header);
    // Cleans a copy this object may keep.
    void take(std::string&& source, const std::string& strip, const std::string& header);
};

#include "catalogue/KQXMLSection.h"

#include "catalogue/KQXMLNode.h"

#include <cstring>

static std::string upToNul(const char* characters, size_t length)
{
    return std::string(characters, strnlen(characters, length));
}

static void removeHeader(std::string& source, const std::string& header)
{
    if (header.empty())
        return;
    const size_t at = source.find(header);
    if (at != std::string::npos)
        source.erase(at, header.size());
}

static void removeComments(std::string& source)
{
    for (;;) {
        const size_t open = source.find("<!--");
        if (open == std::string::npos)
            return;
        // The closing mark may overlap the opener's dashes: "<!-->" is a whole comment.
        const size_t close = source.find("-->", open);
        if (close == std::string::npos)
            return;
        source.erase(open, close + 3 - open);
    }
}

KQXMLSection::KQXMLSection(std::string& source, const std::string& strip, const std::string& header)
{
    clean(source, strip, header);
}

KQXMLSection::KQXMLSection(const KQXMLSection& other, const std::string& strip, const std::string& header)
{
    assign(other, strip, header);
}

KQXMLSection::KQXMLSection(const KQXMLNode& node, const std::string& strip, const std::string& header)
{
    assign(node, strip, header);
}

KQXMLSection& KQXMLSection::setText(std::string& newText, const std::string& strip, const std::string& header)
{
    text.clear();
    start = 0;
    clean(newText, strip, header);
    return *this;
}

KQXMLSection& KQXMLSection::assign(const KQXMLSection& other, const std::string& strip, const std::string& header)
{
    std::string copy = upToNul(other.text.data() + other.start, other.text.size() - other.start);
    return setText(copy, strip, header);
}

KQXMLSection& KQXMLSection::assign(const KQXMLNode& node, const std::string& strip, const std::string& header)
{
    std::string copy(node.getString());
    return setText(copy, strip, header);
}

void KQXMLSection::clean(std::string& source, const std::string& strip, const std::string& header)
{
    removeHeader(source, header);
    removeComments(source);
    std::string cleaned;
    cleaned.reserve(source.size());
    for (const char c : source) {
        if (strip.find(c) == std::string::npos)
            cleaned.push_back(c);
    }
    text = std::move(cleaned);
    start = 0;
}

bool KQXMLSection::getSection(const std::string& tag, KQXMLNode* node)
{
    const std::string opening = "<" + tag + ">";
    const std::string closing = "</" + tag + ">";
    if (text.compare(start, opening.size(), opening) != 0)
        return false;
    const size_t close = text.find(closing, start);
    if (close == std::string::npos)
        return false;
    if (node != nullptr) {
        // With an odd tag the closing mark can overlap the opening one; the value is then empty.
        const size_t valueStart = start + opening.size();
        node->setValue(close > valueStart ? text.substr(valueStart, close - valueStart) : std::string());
    }
    start = close + closing.size();
    return true;
}

bool KQXMLSection::isEmpty() const
{
    return start >= text.size();
}

std::string KQXMLSection::getText() const
{
    return text.substr(start);
}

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

// Every comment, as if each removal were followed by a search from the start: "<!--" cannot
// overlap itself, so the next opener is the first one completed while the rest is copied down,
// which also finds an opener that a removal joined together. Compacts in place: source[0, kept)
// is the text so far without comments, source[next, end) the rest not yet looked at.
static void removeComments(std::string& source)
{
    static const char opener[] = "<!--";
    const size_t first = source.find(opener);
    if (first == std::string::npos)
        return;
    size_t kept = first + 4;
    size_t next = kept;
    for (;;) {
        const size_t open = kept - 4;
        // The closing mark may overlap the opener's dashes: "<!-->" is a whole comment.
        size_t end = std::string::npos;
        if (next < source.size() && source[next] == '>') {
            end = next + 1;
        } else if (next + 1 < source.size() && source[next] == '-' && source[next + 1] == '>') {
            end = next + 2;
        } else {
            const size_t close = source.find("-->", next);
            if (close != std::string::npos)
                end = close + 3;
        }
        if (end == std::string::npos) {
            source.erase(kept, next - kept);
            return;
        }
        kept = open;
        next = end;
        bool opened = false;
        while (next < source.size() && !opened) {
            source[kept++] = source[next++];
            opened = kept >= 4 && source[kept - 1] == '-' && source.compare(kept - 4, 4, opener) == 0;
        }
        if (!opened) {
            source.resize(kept);
            return;
        }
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
    bool stripped[256] = {};
    for (const char c : strip)
        stripped[static_cast<unsigned char>(c)] = true;
    std::string cleaned;
    cleaned.reserve(source.size());
    for (const char c : source) {
        if (!stripped[static_cast<unsigned char>(c)])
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

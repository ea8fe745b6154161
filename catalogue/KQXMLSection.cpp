#include "catalogue/KQXMLSection.h"

#include "catalogue/KQXMLNode.h"

#include <cstring>

static std::string upToNul(const char* characters, size_t length)
{
    return std::string(characters, strnlen(characters, length));
}

// The first occurrence of `what` at or after `from`. memmem skips ahead on the pair of bytes
// that does not match; a search that stops at every "<" and compares there is several times
// slower on markup, where every tenth byte is one.
static size_t findText(const std::string& text, const char* what, size_t length, size_t from)
{
    if (from > text.size())
        return std::string::npos;
    const void* found = memmem(text.data() + from, text.size() - from, what, length);
    return found == nullptr ? std::string::npos : static_cast<size_t>(static_cast<const char*>(found) - text.data());
}

// As findText, for a mark whose second byte is much rarer in markup than its "<" ("<?xml",
// "<!--", "</tag>"): memchr runs to each occurrence of that byte, and the whole mark is compared
// only there. memmem builds a table at every call, which costs more than the short searches
// that most marks need.
static size_t findMark(const std::string& text, const char* what, size_t length, size_t from)
{
    if (length < 2)
        return findText(text, what, length, from);
    if (from >= text.size())
        return std::string::npos;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin + from + 1; at < end;) {
        const char* second = static_cast<const char*>(std::memchr(at, what[1], static_cast<size_t>(end - at)));
        if (second == nullptr)
            return std::string::npos;
        const char* candidate = second - 1;
        if (static_cast<size_t>(end - candidate) >= length && candidate[0] == what[0]
            && (length < 3 || candidate[2] == what[2]) && std::memcmp(candidate, what, length) == 0)
            return static_cast<size_t>(candidate - begin);
        at = second + 1;
    }
    return std::string::npos;
}

static void removeHeader(std::string& source, const std::string& header)
{
    if (header.empty())
        return;
    const size_t at = findMark(source, header.data(), header.size(), 0);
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
    const size_t first = findMark(source, opener, 4, 0);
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
            const size_t close = findText(source, "-->", 3, next);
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

// Leaves out every character of `strip`, in place. Inner sections are built on text that the
// outermost one has already stripped, so the common case finds nothing and moves nothing. A few
// characters are found with memchr, one search each, and the text between them moved down in
// blocks; a longer set takes a byte at a time.
static void removeCharacters(std::string& text, const std::string& strip)
{
    char* const characters = text.data();
    const size_t length = text.size();
    const size_t searched = strip.size();
    if (searched == 0 || length == 0)
        return;
    if (searched > 4) {
        bool stripped[256] = {};
        for (const char c : strip)
            stripped[static_cast<unsigned char>(c)] = true;
        size_t kept = 0;
        for (size_t at = 0; at < length; ++at) {
            characters[kept] = characters[at];
            kept += stripped[static_cast<unsigned char>(characters[at])] ? 0 : 1;
        }
        text.resize(kept);
        return;
    }
    // The next occurrence of each character at or after `from`; `length` when there is none.
    size_t next[4];
    auto find = [&](size_t which, size_t from) {
        const void* found = from < length ? std::memchr(characters + from, strip[which], length - from) : nullptr;
        next[which] = found == nullptr ? length : static_cast<size_t>(static_cast<const char*>(found) - characters);
    };
    auto nearest = [&] {
        size_t at = length;
        for (size_t i = 0; i < searched; ++i)
            at = next[i] < at ? next[i] : at;
        return at;
    };
    for (size_t i = 0; i < searched; ++i)
        find(i, 0);
    size_t at = nearest();
    size_t kept = at;
    while (at < length) {
        for (size_t i = 0; i < searched; ++i) {
            if (next[i] == at)
                find(i, at + 1);
        }
        const size_t following = nearest();
        std::memmove(characters + kept, characters + at + 1, following - at - 1);
        kept += following - at - 1;
        at = following;
    }
    text.resize(kept);
}

KQXMLSection::KQXMLSection(std::string& source, const std::string& strip, const std::string& header)
{
    setText(source, strip, header);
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
    removeMarkup(newText, header);
    text = newText;
    removeCharacters(text, strip);
    start = 0;
    return *this;
}

KQXMLSection& KQXMLSection::assign(const KQXMLSection& other, const std::string& strip, const std::string& header)
{
    take(upToNul(other.text.data() + other.start, other.text.size() - other.start), strip, header);
    return *this;
}

KQXMLSection& KQXMLSection::assign(const KQXMLNode& node, const std::string& strip, const std::string& header)
{
    take(std::string(node.getString()), strip, header);
    return *this;
}

void KQXMLSection::removeMarkup(std::string& source, const std::string& header)
{
    removeHeader(source, header);
    removeComments(source);
}

void KQXMLSection::take(std::string&& source, const std::string& strip, const std::string& header)
{
    removeMarkup(source, header);
    text = std::move(source);
    removeCharacters(text, strip);
    start = 0;
}

bool KQXMLSection::getSection(const std::string& tag, KQXMLNode* node)
{
    const size_t openingSize = tag.size() + 2;
    if (text.size() - start < openingSize || text[start] != '<' || text.compare(start + 1, tag.size(), tag) != 0
        || text[start + openingSize - 1] != '>')
        return false;
    // "</tag>", on the stack for every tag the callers use.
    char shortMark[64];
    std::string longMark;
    const size_t closingSize = tag.size() + 3;
    char* closing = shortMark;
    if (closingSize > sizeof(shortMark)) {
        longMark.resize(closingSize);
        closing = longMark.data();
    }
    closing[0] = '<';
    closing[1] = '/';
    std::memcpy(closing + 2, tag.data(), tag.size());
    closing[closingSize - 1] = '>';
    const size_t close = findMark(text, closing, closingSize, start);
    if (close == std::string::npos)
        return false;
    if (node != nullptr) {
        // With an odd tag the closing mark can overlap the opening one; the value is then empty.
        const size_t valueStart = start + openingSize;
        node->setValue(close > valueStart ? text.substr(valueStart, close - valueStart) : std::string());
    }
    start = close + closingSize;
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

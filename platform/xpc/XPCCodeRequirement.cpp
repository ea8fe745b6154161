#include "platform/xpc/XPCCodeRequirement.h"

#include <glib.h>

#include <algorithm>
#include <fstream>

static bool isHexDigest(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// Words, quoted strings and parentheses; false for an unterminated string.
static bool tokenize(const std::string& text, std::vector<std::string>& tokens)
{
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n') {
            ++at;
        } else if (c == '(' || c == ')') {
            tokens.emplace_back(1, c);
            ++at;
        } else if (c == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos)
                return false;
            tokens.push_back(text.substr(at, end - at + 1));
            at = end + 1;
        } else {
            size_t end = at;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n'
                   && text[end] != '(' && text[end] != ')' && text[end] != '"')
                ++end;
            tokens.push_back(text.substr(at, end - at));
            at = end;
        }
    }
    return true;
}

static bool quoted(const std::string& token, std::string& inner)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return false;
    inner = token.substr(1, token.size() - 2);
    return true;
}

bool XPCCodeRequirement::parse(const std::string& text)
{
    bundleIdentifier.clear();
    digests.clear();
    std::vector<std::string> tokens;
    if (!tokenize(text, tokens))
        return false;
    std::string identifier;
    if (tokens.size() < 5 || tokens[0] != "identifier" || !quoted(tokens[1], identifier)
        || identifier.empty() || tokens[2] != "and")
        return false;
    size_t at = 3;
    const bool grouped = tokens[at] == "(";
    if (grouped)
        ++at;
    std::vector<std::string> found;
    for (;;) {
        std::string digest;
        if (at + 1 >= tokens.size() || tokens[at] != "sha256" || !quoted(tokens[at + 1], digest)
            || !isHexDigest(digest))
            return false;
        found.push_back(digest);
        at += 2;
        if (at < tokens.size() && tokens[at] == "or") {
            ++at;
            continue;
        }
        break;
    }
    if (grouped) {
        if (at >= tokens.size() || tokens[at] != ")")
            return false;
        ++at;
    }
    if (at != tokens.size() || (found.size() > 1 && !grouped))
        return false;
    bundleIdentifier = identifier;
    digests = found;
    return true;
}

bool XPCCodeRequirement::admitsDigest(const std::string& digest) const
{
    return isValid() && std::find(digests.begin(), digests.end(), digest) != digests.end();
}

bool XPCCodeRequirement::isSatisfiedBy(const XPCCaller& caller) const
{
    return !caller.executableDigest.empty() && admitsDigest(caller.executableDigest);
}

std::string XPCCodeRequirement::digestOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(buffer), file.gcount());
    std::string digest = file.eof() ? g_checksum_get_string(checksum) : "";
    g_checksum_free(checksum);
    return digest;
}

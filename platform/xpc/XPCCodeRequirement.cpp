/*
 * Parses the text of a client requirement and tests SHA-256 digests against it. parse() splits the
 * text into tokens, walks them by position and stores the identifier and digests only once the
 * whole text has matched. The digest functions produce the same lower-case hex that parse()
 * accepts, so admitting a caller is a plain string comparison. A file that can't be hashed gives
 * an empty digest, which isSatisfiedBy() refuses.
 */
#include "platform/xpc/XPCCodeRequirement.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Upper-case hex is refused, not converted: digests are compared as strings, so an upper-case one
// could not match what GLib computes.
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
            // The quotes stay on the token so that quoted() can tell a string from a bare word. No
            // escapes are known: the next quote ends the string.
            tokens.push_back(text.substr(at, end - at + 1));
            at = end + 1;
        } else {
            size_t end = at;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && text[end] != '('
                   && text[end] != ')' && text[end] != '"')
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
    // Cleared first, so that each early return below leaves isValid() false even if an earlier
    // text had parsed.
    bundleIdentifier.clear();
    digests.clear();
    std::vector<std::string> tokens;
    if (!tokenize(text, tokens))
        return false;
    std::string identifier;
    // The shortest form has five tokens: identifier, its string, and, sha256, its string. This
    // check also makes the access to tokens[3] below valid.
    if (tokens.size() < 5 || tokens[0] != "identifier" || !quoted(tokens[1], identifier) || identifier.empty()
        || tokens[2] != "and")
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
        // After an "or" the loop demands another digest, so a trailing "or" fails at the top of
        // the next round.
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
    // Left-over tokens are refused, and so are two or more digests without parentheses; a single
    // digest may stand in parentheses or alone.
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
    // Non-blocking, so that a FIFO at the path is refused instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string digest = digestOfDescriptor(fd, UINT64_MAX);
    close(fd);
    return digest;
}

std::string XPCCodeRequirement::digestOfDescriptor(int fd, uint64_t maxSize)
{
    struct stat info
    {};
    // The size reported here turns away an oversized file before anything is read; the loop
    // applies the bound again to the bytes it really gets.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > maxSize)
        return {};
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    char buffer[65536];
    uint64_t done = 0;
    bool complete = false;
    // A file that grows while it is read stops at the bound all the same.
    while (done <= maxSize) {
        // pread() takes its position from `done`, so the descriptor's own offset neither matters
        // nor moves.
        const ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Only a read of zero bytes, the end of the file, makes the digest count; after a read
            // error the partial hash is dropped.
            complete = got == 0;
            break;
        }
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(buffer), got);
        done += static_cast<uint64_t>(got);
    }
    // The string belongs to the checksum, so it is copied into `digest` before the checksum is
    // freed.
    std::string digest = complete && done <= maxSize ? g_checksum_get_string(checksum) : "";
    g_checksum_free(checksum);
    return digest;
}

std::string XPCCodeRequirement::digestOfData(const void* bytes, size_t size)
{
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, static_cast<const guchar*>(bytes), size);
    std::string text = digest;
    g_free(digest);
    return text;
}

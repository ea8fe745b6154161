#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// Catalogue texts are cut, not refused: a fixed field keeps as many characters as fit before its
// terminating NUL. Reads `source` only up to its NUL.
template <size_t N>
inline void copyCut(char (&field)[N], const char* source)
{
    const size_t length = source == nullptr ? 0 : strnlen(source, N - 1);
    if (length > 0)
        std::memcpy(field, source, length);
    field[length] = '\0';
}

template <size_t N>
inline void copyCut(char (&field)[N], const std::string& source)
{
    copyCut(field, source.c_str());
}

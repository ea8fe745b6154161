#pragma once

#include <string>

// Reads the bytes of a named section of a 64-bit ELF file (an executable's embedded data)
// without running it. False for anything that is not a well-formed 64-bit ELF file or lacks the
// section.
bool readELFSection(const std::string& path, const std::string& sectionName, std::string& contents);
// The same for a file's bytes read before.
bool readELFSectionOfImage(const std::string& image, const std::string& sectionName, std::string& contents);

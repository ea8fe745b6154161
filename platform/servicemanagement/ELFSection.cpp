#include "platform/servicemanagement/ELFSection.h"

#include <cstring>
#include <fstream>
#include <vector>

#include <elf.h>

// Finds the section through `readAt(offset, out, length)`, which is false for a range outside
// the file.
template <typename ReadAt>
static bool findSection(const ReadAt& readAt, const std::string& sectionName, std::string& contents)
{
    Elf64_Ehdr header{};
    if (!readAt(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)
        || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    std::string nameTable(names.sh_size, '\0');
    if (!readAt(names.sh_offset, nameTable.data(), names.sh_size))
        return false;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= nameTable.size() || section.sh_type == SHT_NOBITS)
            continue;
        if (std::strncmp(nameTable.c_str() + section.sh_name, sectionName.c_str(), nameTable.size() - section.sh_name)
            != 0)
            continue;
        contents.assign(section.sh_size, '\0');
        return readAt(section.sh_offset, contents.data(), section.sh_size);
    }
    return false;
}

static bool inside(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

bool readELFSection(const std::string& path, const std::string& sectionName, std::string& contents)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
    const auto readAt = [&file, fileSize](uint64_t offset, void* out, uint64_t length) {
        if (!inside(offset, length, fileSize))
            return false;
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<uint64_t>(file.gcount()) == length;
    };
    return findSection(readAt, sectionName, contents);
}

bool readELFSectionOfImage(const std::string& image, const std::string& sectionName, std::string& contents)
{
    const auto readAt = [&image](uint64_t offset, void* out, uint64_t length) {
        if (!inside(offset, length, image.size()))
            return false;
        std::memcpy(out, image.data() + offset, length);
        return true;
    };
    return findSection(readAt, sectionName, contents);
}

/*
 * Copies the bytes of one named section out of a 64-bit ELF file. The header leads to the section
 * table, that to the name table, and names are then compared in table order; readAt checks each
 * range against the file size.
 */
#include "platform/servicemanagement/ELFSection.h"

#include <cstring>
#include <fstream>
#include <vector>

#include <elf.h>

static bool readAt(std::ifstream& file, uint64_t offset, void* out, uint64_t length, uint64_t fileSize)
{
    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow: in a 100-byte file, offset 90 allows at most 10.
    if (offset > fileSize || length > fileSize - offset)
        return false;
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
    return static_cast<uint64_t>(file.gcount()) == length;
}

bool readELFSection(const std::string& path, const std::string& sectionName, std::string& contents)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
    Elf64_Ehdr header{};
    // The entry size must match because the table is read as one array, and the name index must
    // lie inside it.
    if (!readAt(file, 0, &header, sizeof header, fileSize)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(file, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr), fileSize))
        return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    std::string nameTable(names.sh_size, '\0');
    if (!readAt(file, names.sh_offset, nameTable.data(), names.sh_size, fileSize))
        return false;
    for (const Elf64_Shdr& section : sections) {
        // SHT_NOBITS sections occupy no bytes in the file.
        if (section.sh_name >= nameTable.size() || section.sh_type == SHT_NOBITS)
            continue;
        if (std::strncmp(nameTable.c_str() + section.sh_name, sectionName.c_str(),
                         nameTable.size() - section.sh_name) != 0)
            continue;
        contents.assign(section.sh_size, '\0');
        return readAt(file, section.sh_offset, contents.data(), section.sh_size, fileSize);
    }
    return false;
}

/*
 * Checks the identification bytes, laid out alike in both ELF classes, to pick the header types,
 * then reads the file again from its start and walks its program headers.
 */
#include "executable.h"

#include <elf.h>

#include <cstring>
#include <fstream>

namespace executable {

namespace {

// The facts from a header of one class, `Header` and `Segment` being
// Elf32_Ehdr and Elf32_Phdr or their 64-bit kin.
template <typename Header, typename Segment>
std::optional<Facts> readClass(std::ifstream& file) {
    Header header{};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return std::nullopt;
    }
    Facts facts;
    facts.machine = header.e_machine;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Segment segment{};
        // Steps by the entry size the file states, not by sizeof segment; a table that runs past
        // the end of the file gives nothing rather than partial facts.
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) {
            return std::nullopt;
        }
        facts.interpreter = facts.interpreter || segment.p_type == PT_INTERP;
    }
    return facts;
}

}  // namespace

std::optional<Facts> read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char ident[EI_NIDENT] = {};
    if (!file.read(reinterpret_cast<char*>(ident), sizeof ident) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    const unsigned char ownOrder =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    // readClass() copies the headers into structs without swapping bytes, so in the other order
    // e_machine, e_phoff and e_phnum would come out wrong.
    if (ident[EI_DATA] != ownOrder) {
        return std::nullopt;
    }
    switch (ident[EI_CLASS]) {
        case ELFCLASS32: return readClass<Elf32_Ehdr, Elf32_Phdr>(file);
        case ELFCLASS64: return readClass<Elf64_Ehdr, Elf64_Phdr>(file);
        default: return std::nullopt;
    }
}

}  // namespace executable

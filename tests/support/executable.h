// What a program file's ELF header says about how it was built, for the
// tests whose meaning depends on it: the processor it is for (the numbers
// of the system calls that /proc shows follow it), and whether it loads
// shared libraries at start. Both classes, 32 and 64 bits.
#pragma once

#include <optional>
#include <string>

namespace executable {

struct Facts {
    unsigned machine = 0;      // e_machine: EM_X86_64, EM_386, EM_AARCH64, EM_ARM...
    bool interpreter = false;  // a PT_INTERP segment: the loader of shared libraries
};

// The facts of the file at `path`; nothing when it is no ELF file in this
// machine's byte order (a script, say), or cannot be read.
std::optional<Facts> read(const std::string& path);

}  // namespace executable

// The program under valgrind's memcheck on a terminal, for the ways a run
// ends: no invalid access, no use of uninitialised memory, no definite leak.

#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "ptyio.h"
#include "subject.h"

namespace {

using namespace std::chrono_literals;

constexpr int kErrorStatus = 97;  // valgrind's status when it found errors
// Valgrind takes a while to start on a loaded machine.
const auto kValgrindDeadline = timing::scaled(60s);

// Whether `path` is an ELF executable that loads no shared library, such
// as the portable build: it has no program interpreter.
bool linkedStatically(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        return false;
    }
    for (Elf64_Off i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) {
            return false;
        }
        if (segment.p_type == PT_INTERP) {
            return false;
        }
    }
    return true;
}

struct Case {
    const char* name;
    std::string keys;  // typed once the menu shows; nothing: stdin holds them
    int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MemcheckRuns : public testing::TestWithParam<Case> {};

TEST_P(MemcheckRuns, FindsNoErrors) {
    const std::string valgrind = ptyio::findOnPath("valgrind");
    if (valgrind.empty()) {
        GTEST_SKIP() << "valgrind not found on PATH (Debian: valgrind)";
    }
    if (linkedStatically(subject::binary())) {
        // Its malloc is linked in, where valgrind cannot replace it, so
        // every allocation would be reported.
        GTEST_SKIP() << subject::binary()
                     << " is linked statically: valgrind cannot follow its C library's allocator";
    }
    const Case& c = GetParam();
    pty::Options options;
    if (c.keys.empty()) {
        options.input = expected::kDown;
        options.controllingTerminal = false;  // else the keys come from the terminal
    }
    pty::Session run(
        {valgrind, "--quiet", "--error-exitcode=" + std::to_string(kErrorStatus),
         "--leak-check=full", "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
         subject::binary(), "Fruit", "apple", "banana", "cherry"},
        options);
    ASSERT_TRUE(run.waitFor("cherry", 0, kValgrindDeadline)) << run.describe();
    run.type(c.keys);
    const pty::Ending end = run.finish(kValgrindDeadline);
    EXPECT_TRUE(pty::exitedWith(end, c.status)) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Endings, MemcheckRuns,
                         testing::Values(Case{"enter", expected::kDown + expected::kEnter, 0},
                                         Case{"interrupt", expected::kCtrlC, 1},
                                         Case{"inputEnds", "", 1}),
                         [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace

// The program under valgrind's memcheck on a terminal, for the ways a run
// ends: no invalid access, no use of uninitialised memory, no definite leak.

#include <elf.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "executable.h"
#include "expected.h"
#include "pty_session.h"
#include "ptyio.h"
#include "subject.h"

namespace {

using namespace std::chrono_literals;

constexpr int kErrorStatus = 97;  // valgrind's status when it found errors
// Valgrind takes a while to start on a loaded machine.
const auto kValgrindDeadline = timing::scaled(60s);

// Why valgrind cannot check the program at `path` here; empty when it can.
// Valgrind checks the program it starts: for a script (such as one that
// runs pickone under an emulator) it would check the script's shell; a
// static program, such as the portable build, has its malloc linked in,
// where valgrind cannot replace it, so every allocation would be reported;
// and it runs programs for this processor only (and on x86-64, 32-bit x86).
std::string uncheckable(const std::string& path) {
    const std::optional<executable::Facts> program = executable::read(path);
    if (!program) {
        return "not an ELF program: valgrind would check what runs it, not pickone";
    }
    if (!program->interpreter) {
        return "linked statically: valgrind cannot follow its C library's allocator";
    }
    const unsigned own = executable::read("/proc/self/exe").value().machine;
    if (program->machine != own && !(own == EM_X86_64 && program->machine == EM_386)) {
        return "built for another processor, which valgrind cannot run";
    }
    return {};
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
    if (const std::string why = uncheckable(subject::binary()); !why.empty()) {
        GTEST_SKIP() << subject::binary() << ": " << why;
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

// Out of memory while the options are read or made ready to show, pickone
// says so and draws nothing, rather than ending by std::bad_alloc. The
// address space is limited (`ulimit -v`), which the sanitizers' shadow
// memory cannot start in: the sanitized build leaves this test out.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "executable.h"
#include "pty_session.h"
#include "subject.h"

namespace {

struct MemoryCase {
    const char* name;
    std::string line;  // the input is this line over and over
    std::size_t size;  // bytes in all
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class MemoryOutOfIt : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryOutOfIt, IsSaidAndNothingIsDrawn) {
    const MemoryCase& c = GetParam();
    const std::optional<executable::Facts> program = executable::read(subject::binary());
    if (!program || program->machine != executable::read("/proc/self/exe").value().machine) {
        GTEST_SKIP() << "an emulator cannot start with its address space limited";
    }
    pty::Options options;
    options.addressSpaceLimitMiB = 96;
    std::string input;
    input.reserve(c.size);
    while (input.size() < c.size) {
        input += c.line;
    }
    options.input = std::move(input);
    pty::Session run(subject::command("Big", {}), options);
    const pty::Ending end = run.finish(timing::scaled(std::chrono::seconds(60)));
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    EXPECT_EQ(run.errors(), "pickone: cannot read the options: Cannot allocate memory\n");
    EXPECT_EQ(run.output(), "") << run.describe();
}

constexpr std::size_t kMiB = std::size_t{1} << 20U;

INSTANTIATE_TEST_SUITE_P(Cases, MemoryOutOfIt,
                         // The lines' views take 16 bytes for each 2 of input; the one line's
                         // room doubles past the limit while it is read.
                         testing::Values(MemoryCase{"manyShortLines", "y\n", 32 * kMiB},
                                         MemoryCase{"oneLongLine", "y", 40 * kMiB}),
                         [](const testing::TestParamInfo<MemoryCase>& row) {
                             return row.param.name;
                         });

}  // namespace

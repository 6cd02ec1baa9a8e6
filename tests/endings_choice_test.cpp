// The choice's write when it is slow: into a non-blocking pipe that is
// read late, and with a stop, a resize or an ignored Ctrl-C landing while
// it is blocked, the terminal given back already. The whole choice
// arrives, or the status is not 0, and the terminal is left in its own
// modes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"
#include "terminfo.h"

namespace {

using namespace expected;
using terminfo::xterm;

// A long choice into a non-blocking pipe whose reader is slow to come: the
// writes stop short and then find the pipe full, and the whole choice
// arrives all the same, or the status is not 0.
TEST(EndingsSlowReader, GetsTheWholeChoice) {
    pty::Options options;
    options.stdoutToPipe = true;
    options.holdStdout = true;
    options.stdoutNonBlocking = true;
    const std::string big = subject::lettered(100000);
    pty::Session run(subject::command("Big", {"small", big}), options);
    ASSERT_TRUE(run.waitFor("small")) << pty::describe(run.finish());
    run.type(kDown + kEnter);
    ASSERT_TRUE(run.waitUntil([&] { return run.stdoutQueued() >= run.stdoutCapacity(); }))
        << pty::describe(run.finish());
    run.releaseStdout();
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << "stderr: " << run.errors();
    EXPECT_TRUE(run.piped() == big + "\n") << "got " << run.piped().size() << " bytes";
}

// What lands while the choice is blocked in its write, the terminal given
// back already: the caller's dispositions hold again, so a stop is a plain
// stop, a resize nothing, and a signal ignored at start still ignored.
// Either way the whole choice arrives, with the terminal in its own modes.
enum class Meanwhile { interruptIgnored, stopAndContinue, resize };

struct DuringCase {
    const char* name;
    Meanwhile what;
};

void PrintTo(const DuringCase& c, std::ostream* os) { *os << c.name; }

class EndingsDuringTheChoice : public testing::TestWithParam<DuringCase> {};

TEST_P(EndingsDuringTheChoice, LeaveTheChoiceWholeAndTheTerminalAlone) {
    const DuringCase& c = GetParam();
    pty::Options options;
    options.stdoutToPipe = true;
    options.holdStdout = true;
    options.jobControl = c.what == Meanwhile::stopAndContinue;
    if (c.what == Meanwhile::interruptIgnored) {
        options.ignoredSignals = {SIGINT};
    }
    const termios fresh = pty::freshModes();
    const std::string big = subject::lettered(100000);
    pty::Session run(subject::command("Big", {"small", big}), options);
    ASSERT_TRUE(run.waitFor("small")) << pty::describe(run.finish());
    run.type(kDown + kEnter);
    // The terminal given back, then the write of the choice.
    ASSERT_TRUE(run.waitFor(xterm("rmkx"))) << pty::describe(run.finish());
    ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
    switch (c.what) {
        case Meanwhile::interruptIgnored: run.type(kCtrlC); break;
        case Meanwhile::resize: run.resize(30, 90); break;
        case Meanwhile::stopAndContinue:
            run.type(kCtrlZ);
            ASSERT_TRUE(run.waitStopped()) << pty::describe(run.finish());
            EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
            run.signal(SIGCONT);
            break;
    }
    ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
    run.releaseStdout();
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << "stderr: " << run.errors();
    EXPECT_TRUE(run.piped() == big + "\n") << "got " << run.piped().size() << " bytes";
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsDuringTheChoice,
    testing::Values(DuringCase{"interruptIgnored", Meanwhile::interruptIgnored},
                    DuringCase{"stopAndContinue", Meanwhile::stopAndContinue},
                    DuringCase{"resize", Meanwhile::resize}),
    [](const testing::TestParamInfo<DuringCase>& row) { return row.param.name; });

}  // namespace

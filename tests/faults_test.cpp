// What pickone survives: every way a run can end gives the terminal back as
// it was, a terminal that goes away ends the run at once, and strange
// terminals, screens and arguments neither crash nor hang it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"
#include "terminfo.h"

namespace {

using namespace expected;
using terminfo::after;

const std::string kBinary = subject::binary();
const std::vector<std::string> kFruit = {kBinary, "Fruit", "apple", "banana", "cherry"};

// What the terminal shows for `text` written in its normal modes: the
// output processing turns each line feed into CR LF.
std::string onTerminal(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return shown;
}

// What came after curses' last bytes: the result line, if any.
std::string resultLine(const std::string& out, const std::string& term) {
    return terminfo::afterEnd(out, term);
}

std::vector<std::string> numbered(int count, const std::string& stem = "option ") {
    std::vector<std::string> options;
    for (int i = 1; i <= count; ++i) {
        options.push_back(stem + std::to_string(i));
    }
    return options;
}

std::vector<std::string> command(const std::string& title,
                                 const std::vector<std::string>& options) {
    std::vector<std::string> args = {kBinary, title};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// --- How a run ends ---------------------------------------------------------

enum class Way {
    enter,         // Down, Enter
    interrupt,     // Ctrl-C typed: cbreak mode leaves the interrupt key on
    quit,          // Ctrl-\ typed, which cbreak mode leaves on as well
    terminate,     // SIGTERM
    signal,        // the signal the row expects to end it, sent while the menu is up
    hangupSignal,  // SIGHUP sent while the terminal is still there
    noInput,       // stdin is /dev/null and there is no controlling terminal
    inputEnds,     // stdin is a pipe holding Down and no Enter; no controlling terminal
    hangup,        // the terminal goes away under the program
    hangupNohup,   // the same, with SIGHUP ignored: the key read fails instead
};

// Where standard output goes: the terminal, a pipe, or a place the choice
// cannot be written to: /dev/full, a closed stream, a pipe whose reader has
// gone (with SIGPIPE ignored).
enum class Stdout { terminal, pipe, full, closed, readerGone };

// How a run is expected to end: an exit status, or a signal.
struct Ended {
    int status = -1;
    int signal = 0;
};
Ended exitsWith(int status) { return {status, 0}; }
Ended killedBy(int signal) { return {-1, signal}; }

testing::AssertionResult endedAs(const pty::Ending& end, const Ended& expected) {
    return expected.signal != 0 ? pty::killedBy(end, expected.signal)
                                : pty::exitedWith(end, expected.status);
}

struct EndingCase {
    const char* name;
    Way way;
    Stdout out;
    std::string term;
    Ended ended;
    bool terminal;                    // the terminal is still there to inspect afterwards
    unsigned short grownTo = 0;       // rows of a resize made first; 0: none
    bool controllingTerminal = true;  // false: the terminal is only on stdin and stderr
};

// What standard error should say: why there is no choice, where the
// program says so itself.
std::string expectedErrors(const EndingCase& c) {
    if (c.way == Way::noInput || c.way == Way::inputEnds || c.way == Way::hangupNohup) {
        return kInputEnded;
    }
    if (c.way != Way::enter) {
        return "";
    }
    switch (c.out) {
        case Stdout::full: return kCannotWrite + "No space left on device\n";
        case Stdout::closed: return kCannotWrite + "Bad file descriptor\n";
        case Stdout::readerGone: return kCannotWrite + "Broken pipe\n";
        case Stdout::terminal:
        case Stdout::pipe: break;
    }
    return "";
}

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class FaultsEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(FaultsEndings, LeaveTheTerminalAsItWas) {
    const EndingCase& c = GetParam();
    const bool noInput = c.way == Way::noInput || c.way == Way::inputEnds;
    pty::Options options;
    options.term = c.term;
    options.stdoutToPipe = c.out == Stdout::pipe;
    options.stdoutClosed = c.out == Stdout::closed;
    options.stdoutReaderGone = c.out == Stdout::readerGone;
    if (c.out == Stdout::full) {
        options.stdoutFile = "/dev/full";
    }
    options.stdinFromDevNull = c.way == Way::noInput;
    if (c.way == Way::inputEnds) {
        options.input = kDown;
    }
    // Else the keys would come from the terminal and the input never end.
    options.controllingTerminal = !noInput && c.controllingTerminal;
    // There curses sets the modes through stderr, which then must be the terminal.
    options.stderrToTerminal = !c.controllingTerminal;
    options.ignoreHangup = c.way == Way::hangupNohup;
    // Without a terminal to move it to, the menu stays on a piped stdout.
    const bool menuOnPipe = !options.controllingTerminal && c.out == Stdout::pipe;
    const termios before = pty::freshModes();
    pty::Session run(kFruit, options);
    ASSERT_TRUE(menuOnPipe ? run.waitForStdout("cherry") : run.waitFor("cherry")) << run.describe();
    if (!noInput) {
        // In the key read, with curses' modes in force.
        ASSERT_TRUE(run.waitForRead()) << run.describe();
        EXPECT_FALSE(pty::sameModes(run.modes(), before)) << pty::describe(run.modes());
    }
    if (c.grownTo != 0) {
        run.resize(c.grownTo, 80);
        ASSERT_TRUE(run.waitForRead()) << run.describe();
    }
    switch (c.way) {
        case Way::enter: run.type(kDown + kEnter); break;
        case Way::interrupt: run.type(kCtrlC); break;
        case Way::quit: run.type(kCtrlBackslash); break;
        case Way::terminate: run.signal(SIGTERM); break;
        case Way::signal: run.signal(c.ended.signal); break;
        case Way::hangupSignal: run.signal(SIGHUP); break;
        case Way::hangup:
        case Way::hangupNohup: run.closeTerminal(); break;
        case Way::noInput:
        case Way::inputEnds: break;
    }
    const pty::Ending end = run.finish();
    ASSERT_FALSE(end.timedOut) << run.describe();
    EXPECT_TRUE(endedAs(end, c.ended)) << run.describe();
    if (!menuOnPipe) {
        EXPECT_EQ(run.piped(), c.way == Way::enter && c.out == Stdout::pipe ? "banana\n" : "")
            << run.describe();
    }
    EXPECT_EQ(run.errors(), expectedErrors(c)) << run.describe();
    if (!c.terminal) {
        return;
    }
    const termios now = run.modes();
    EXPECT_TRUE(pty::sameModes(now, before))
        << "before: " << pty::describe(before) << "\nafter:  " << pty::describe(now) << "\n"
        << run.describe();

    const std::string& out = menuOnPipe ? run.piped() : run.output();
    const auto hide = terminfo::capability(c.term, "civis");
    const auto show = terminfo::capability(c.term, "cnorm");
    ASSERT_TRUE(hide && show) << c.term;
    ASSERT_NE(out.find(*hide), std::string::npos) << run.describe();
    EXPECT_NE(after(out, *hide).find(*show), std::string::npos) << "the cursor is left hidden\n"
                                                                << run.describe();
    if (const auto enterAlternate = terminfo::capability(c.term, "smcup")) {
        const auto leaveAlternate = terminfo::capability(c.term, "rmcup");
        ASSERT_TRUE(leaveAlternate);
        ASSERT_NE(out.find(*enterAlternate), std::string::npos) << run.describe();
        EXPECT_NE(after(out, *enterAlternate).find(*leaveAlternate), std::string::npos)
            << "the alternate screen is not left\n"
            << run.describe();
    } else if (c.way == Way::quit || c.way == Way::signal) {
        // The menu stays on the screen, and the cursor goes below it, to the
        // bottom row of the screen as it is now.
        const int rows = c.grownTo != 0 ? c.grownTo : 24;
        const auto bottom = terminfo::cursorTo(c.term, rows - 1, 0);
        ASSERT_TRUE(bottom) << c.term;
        EXPECT_NE(after(out, "cherry" + kLineEnd).find(*bottom), std::string::npos)
            << "the cursor is not moved to row " << rows << "\n"
            << run.describe();
    }
    const bool chosenOnTerminal = c.way == Way::enter && c.out == Stdout::terminal;
    EXPECT_EQ(resultLine(out, c.term), chosenOnTerminal ? "banana\r\n" : "") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FaultsEndings,
    testing::Values(
        EndingCase{"enter", Way::enter, Stdout::terminal, "xterm", exitsWith(0), true},
        EndingCase{"enterPiped", Way::enter, Stdout::pipe, "xterm", exitsWith(0), true},
        EndingCase{"interrupt", Way::interrupt, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"interruptPiped", Way::interrupt, Stdout::pipe, "xterm", exitsWith(1), true},
        EndingCase{"quit", Way::quit, Stdout::terminal, "xterm", killedBy(SIGQUIT), true},
        EndingCase{"quitPiped", Way::quit, Stdout::pipe, "xterm", killedBy(SIGQUIT), true},
        EndingCase{"terminate", Way::terminate, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"terminatePiped", Way::terminate, Stdout::pipe, "xterm", exitsWith(1), true},
        EndingCase{"hangupSignal", Way::hangupSignal, Stdout::terminal, "xterm", killedBy(SIGHUP),
                   true},
        EndingCase{"hangupSignalPiped", Way::hangupSignal, Stdout::pipe, "xterm", killedBy(SIGHUP),
                   true},
        // Every other signal that ends a program, as curses leaves them.
        EndingCase{"userSignal", Way::signal, Stdout::terminal, "xterm", killedBy(SIGUSR1), true},
        EndingCase{"userSignalPiped", Way::signal, Stdout::pipe, "xterm", killedBy(SIGUSR1), true},
        EndingCase{"alarm", Way::signal, Stdout::terminal, "xterm", killedBy(SIGALRM), true},
        EndingCase{"brokenPipe", Way::signal, Stdout::terminal, "xterm", killedBy(SIGPIPE), true},
        EndingCase{"realTimeSignal", Way::signal, Stdout::terminal, "xterm", killedBy(SIGRTMIN + 1),
                   true},
        // No terminal to move the menu to: curses' modes are those of stderr.
        EndingCase{"quitPipedWithoutControllingTerminal", Way::signal, Stdout::pipe, "xterm",
                   killedBy(SIGQUIT), true, 0, false},
        // A choice that cannot be written is no success, and a closed
        // stdout does not send it to the terminal instead.
        EndingCase{"enterStdoutFull", Way::enter, Stdout::full, "xterm", exitsWith(1), true},
        EndingCase{"enterStdoutClosed", Way::enter, Stdout::closed, "xterm", exitsWith(1), true},
        EndingCase{"enterReaderGone", Way::enter, Stdout::readerGone, "xterm", exitsWith(1), true},
        EndingCase{"noInput", Way::noInput, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"inputEnds", Way::inputEnds, Stdout::terminal, "xterm", exitsWith(1), true},
        // A description without an alternate screen.
        EndingCase{"enterOnLinuxConsole", Way::enter, Stdout::terminal, "linux", exitsWith(0),
                   true},
        EndingCase{"interruptOnLinuxConsole", Way::interrupt, Stdout::terminal, "linux",
                   exitsWith(1), true},
        EndingCase{"quitOnLinuxConsole", Way::quit, Stdout::terminal, "linux", killedBy(SIGQUIT),
                   true},
        EndingCase{"quitOnLinuxConsoleAfterGrowing", Way::quit, Stdout::terminal, "linux",
                   killedBy(SIGQUIT), true, 30},
        EndingCase{"userSignalOnLinuxConsole", Way::signal, Stdout::terminal, "linux",
                   killedBy(SIGUSR1), true},
        EndingCase{"hangup", Way::hangup, Stdout::terminal, "xterm", killedBy(SIGHUP), false},
        EndingCase{"hangupPiped", Way::hangup, Stdout::pipe, "xterm", killedBy(SIGHUP), false},
        EndingCase{"hangupUnderNohup", Way::hangupNohup, Stdout::terminal, "xterm", exitsWith(1),
                   false}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// Ctrl-Z: curses gives the terminal back before the program stops, and takes
// it again when the program is continued; the menu is drawn again at once,
// with the same option marked, and the run goes on as before, however often
// the window was resized meanwhile (the shell has the terminal then, so
// the program learns of the new size only once continued).
struct SuspendCase {
    const char* name;
    int resizes;  // while stopped
};

void PrintTo(const SuspendCase& c, std::ostream* os) { *os << c.name; }

class FaultsSuspend : public testing::TestWithParam<SuspendCase> {};

TEST_P(FaultsSuspend, StopsInNormalModesAndResumesWithTheMenu) {
    const SuspendCase& c = GetParam();
    pty::Options options;
    options.jobControl = true;
    const termios before = pty::freshModes();
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(kDown);
    // The program is the shell's child here, so its reads cannot be watched.
    ASSERT_TRUE(run.waitFor(kMarked + "banana")) << run.describe();
    ASSERT_FALSE(pty::sameModes(run.modes(), before)) << run.describe();

    const std::size_t typedAt = run.output().size();
    run.type(kCtrlZ);
    ASSERT_TRUE(run.waitStopped()) << run.describe();
    // What it wrote before it stopped may still be on its way.
    run.waitFor("\033[?25h", typedAt);
    run.waitFor("\033[?1049l", typedAt);
    const termios stopped = run.modes();
    EXPECT_TRUE(pty::sameModes(stopped, before))
        << "before:  " << pty::describe(before) << "\nstopped: " << pty::describe(stopped);
    const std::string atStop = run.output();
    EXPECT_NE(after(atStop, "\033[?25l").find("\033[?25h"), std::string::npos)
        << "the cursor is hidden while stopped\n"
        << run.describe();
    EXPECT_NE(after(atStop, "\033[?1049h").find("\033[?1049l"), std::string::npos)
        << "the alternate screen stays while stopped\n"
        << run.describe();
    for (int i = 1; i <= c.resizes; ++i) {
        run.resize(static_cast<unsigned short>(24 - 3 * i),
                   static_cast<unsigned short>(80 - 7 * i));
    }

    run.signal(SIGCONT);
    ASSERT_TRUE(run.waitUntil([&] { return !pty::sameModes(run.modes(), before); }))
        << "not back in menu mode\n"
        << run.describe();
    // Curses repaints its own, empty, screen; then, without a key, the whole
    // frame follows it, banana still marked, starting from the top.
    ASSERT_TRUE(run.waitFor("\033[2J", atStop.size())) << run.describe();
    const std::size_t repaintAt = run.output().find("\033[2J", atStop.size());
    const std::string frame = kHome + "Fruit\n" + optionLines({"apple", "banana", "cherry"}, 1);
    EXPECT_TRUE(run.waitFor(frame, repaintAt)) << "no frame after the resume\n" << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), "cherry\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultsSuspend,
                         testing::Values(SuspendCase{"resumed", 0},
                                         SuspendCase{"resizedWhileStopped", 1},
                                         SuspendCase{"resizedThriceWhileStopped", 3}),
                         [](const testing::TestParamInfo<SuspendCase>& info) {
                             return info.param.name;
                         });

// A stop signal ignored when the program starts stays ignored: Ctrl-Z does
// nothing and the menu goes on (a stop would leave the run hanging).
TEST(FaultsStopIgnored, CtrlZDoesNothing) {
    pty::Options options;
    options.jobControl = true;
    options.ignoreStop = true;
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(kCtrlZ + kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), "banana\r\n") << run.describe();
}

// A signal in the first moments of a run, while curses is still setting up
// the terminal: whatever it lands on, the terminal is as it was afterwards.
// Curses changes the modes and then installs its handlers in a span of
// microseconds, so each case makes many runs at spread-out moments.
struct EarlyCase {
    const char* name;
    int signal;
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class FaultsEarlySignal : public testing::TestWithParam<EarlyCase> {};

TEST_P(FaultsEarlySignal, LeavesTheTerminalAsItWas) {
    const EarlyCase& c = GetParam();
    constexpr int kRuns = 150;
    const termios fresh = pty::freshModes();
    const auto hide = terminfo::capability("xterm", "civis");
    const auto show = terminfo::capability("xterm", "cnorm");
    ASSERT_TRUE(hide && show);
    std::mt19937 random(static_cast<std::mt19937::result_type>(c.signal) * 7919U);
    std::uniform_int_distribution<int> micros(0, 4000);
    for (int i = 0; i < kRuns; ++i) {
        const int delay = micros(random);
        pty::Session run(kFruit);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        run.signal(c.signal);
        const pty::Ending end = run.finish();
        const std::string& out = run.output();
        const bool broken = end.timedOut || !pty::sameModes(run.modes(), fresh) ||
                            (out.find(*hide) != std::string::npos &&
                             after(out, *hide).find(*show) == std::string::npos) ||
                            (out.find("\033[?1049h") != std::string::npos &&
                             after(out, "\033[?1049h").find("\033[?1049l") == std::string::npos);
        ASSERT_FALSE(broken) << "run " << i << ", signal " << delay << " us after the start\n"
                             << pty::describe(run.modes()) << "\n"
                             << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultsEarlySignal,
                         testing::Values(EarlyCase{"interrupt", SIGINT},
                                         EarlyCase{"terminate", SIGTERM},
                                         EarlyCase{"hangup", SIGHUP}, EarlyCase{"quit", SIGQUIT},
                                         EarlyCase{"userSignal", SIGUSR1}),
                         [](const testing::TestParamInfo<EarlyCase>& info) {
                             return info.param.name;
                         });

// A signal that cuts a frame's write short (a resize, a stop and resume)
// while the frame is blocked on a terminal that reads slowly: the frames
// after it are drawn whole, and the choice is right.
enum class Interruption { resize, stopAndContinue };

struct CutShortCase {
    const char* name;
    Interruption by;
};

void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }

class FaultsCutShortFrame : public testing::TestWithParam<CutShortCase> {};

TEST_P(FaultsCutShortFrame, LeavesTheNextFramesWhole) {
    const CutShortCase& c = GetParam();
    pty::Options options;
    options.jobControl = c.by == Interruption::stopAndContinue;
    const std::vector<std::string> list = numbered(2000);  // about 44 KB a frame
    pty::Session run(command("Big", list), options);
    ASSERT_TRUE(run.waitFor(list.back() + kLineEnd)) << pty::describe(run.finish());
    ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    run.type(kDown);
    // Nothing is read from the terminal meanwhile, so the frame fills it up.
    ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
    if (c.by == Interruption::resize) {
        run.resize(30, 100);
    } else {
        kill(run.program(), SIGTSTP);
        ASSERT_TRUE(run.waitStopped()) << pty::describe(run.finish());
        run.signal(SIGCONT);
    }
    ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    const std::size_t from = run.output().size();
    run.type("x");  // redraws only
    const std::string whole = kHome + "Big\n" + optionLines(list, 1);
    ASSERT_TRUE(run.waitFor(whole, from))
        << "the frame after is not whole: " << run.output().size() - from << " bytes\n"
        << pty::describe(run.finish());
    run.type(kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << "stderr: " << run.errors();
    EXPECT_EQ(resultLine(run.output(), "xterm"), "option 2\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsCutShortFrame,
    testing::Values(CutShortCase{"byResize", Interruption::resize},
                    CutShortCase{"byStopAndContinue", Interruption::stopAndContinue}),
    [](const testing::TestParamInfo<CutShortCase>& info) { return info.param.name; });

// A long choice into a pipe whose reader is slow to come, while the window
// is resized: the whole choice arrives, or the status is not 0.
TEST(FaultsSlowReader, GetsTheWholeChoice) {
    pty::Options options;
    options.stdoutToPipe = true;
    options.holdStdout = true;
    std::string big(100000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    pty::Session run(command("Big", {"small", big}), options);
    ASSERT_TRUE(run.waitFor("small")) << pty::describe(run.finish());
    run.type(kDown + kEnter);
    ASSERT_TRUE(run.waitFor("\033[?1049l")) << pty::describe(run.finish());
    for (const unsigned short rows : {30, 20}) {
        ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
        run.resize(rows, 90);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.releaseStdout();
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << "stderr: " << run.errors();
    EXPECT_TRUE(run.piped() == big + "\n") << "got " << run.piped().size() << " bytes";
}

// The program's own messages come after the terminal is back, so that they
// stay on the user's screen rather than on the menu's.
struct MessageCase {
    const char* name;
    std::string message;
    bool inputEnds;  // else stdout is /dev/full and Enter is typed
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class FaultsMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(FaultsMessages, ComeAfterTheMenuIsLeft) {
    const MessageCase& c = GetParam();
    pty::Options options;
    options.stderrToTerminal = true;
    if (c.inputEnds) {
        options.input = kDown;
        options.controllingTerminal = false;
    } else {
        options.stdoutFile = "/dev/full";
    }
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    if (!c.inputEnds) {
        run.type(kEnter);
    }
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    const std::string& out = run.output();
    const std::size_t left = out.rfind("\033[?1049l");
    ASSERT_NE(left, std::string::npos) << run.describe();
    EXPECT_NE(out.find(onTerminal(c.message), left), std::string::npos) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsMessages,
    testing::Values(MessageCase{"inputEnded", kInputEnded, true},
                    MessageCase{"choiceNotWritten", kCannotWrite + "No space left on device\n",
                                false}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// --- Terminals ---------------------------------------------------------------

// Without a usable terminal description curses refuses to start, says why
// on stderr and ends the program; the terminal is left untouched.
struct UnknownCase {
    const char* name;
    std::string term;  // empty: TERM unset
    std::string message;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

class FaultsUnknownTerminal : public testing::TestWithParam<UnknownCase> {};

TEST_P(FaultsUnknownTerminal, EndsWithCursesMessage) {
    const UnknownCase& c = GetParam();
    pty::Options options;
    options.term = c.term;
    pty::Session run(kFruit, options);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    EXPECT_EQ(run.errors(), c.message) << run.describe();
    EXPECT_EQ(run.output(), "") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsUnknownTerminal,
    testing::Values(UnknownCase{"unknownType", "nosuch", "Error opening terminal: nosuch.\n"},
                    UnknownCase{"termUnset", "", "Error opening terminal: unknown.\n"}),
    [](const testing::TestParamInfo<UnknownCase>& info) { return info.param.name; });

// A menu taller or wider than the screen is drawn in full and the terminal
// scrolls; the keys still work on the whole list.
struct ScreenCase {
    const char* name;
    unsigned short rows, columns;
    int options;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class FaultsSmallScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(FaultsSmallScreen, DrawsTheWholeMenuAndKeysWork) {
    const ScreenCase& c = GetParam();
    pty::Options options;
    options.rows = c.rows;
    options.columns = c.columns;
    const std::vector<std::string> list = numbered(c.options, "a rather long option ");
    pty::Session run(command("Title", list), options);
    ASSERT_TRUE(run.waitFor(list.back() + kLineEnd)) << run.describe();
    run.type(kUp + kUp + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), list[list.size() - 2] + "\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultsSmallScreen,
                         testing::Values(ScreenCase{"fiveRowsThirtyOptions", 5, 80, 30},
                                         ScreenCase{"oneByOne", 1, 1, 3},
                                         ScreenCase{"twoRowsTenColumns", 2, 10, 100}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             return info.param.name;
                         });

// A resize reaches the program as a key of its own, whose low byte matches
// no key it knows: read between an ESC and the rest, it takes a place in the
// sequence, so the arrow it splits moves nothing, and its final byte is then
// an ordinary key.
struct ResizeCase {
    const char* name;
    std::string before, after;  // typed before and after the resize
    std::string choice;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class FaultsResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(FaultsResize, CountsAsAKeyInTheSequence) {
    const ResizeCase& c = GetParam();
    pty::Session run(kFruit);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(c.before);
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    run.resize(10, 40);
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    run.type(c.after);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), c.choice + "\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsResize,
    testing::Values(ResizeCase{"beforeTheArrow", "", kDown + kEnter, "banana"},
                    ResizeCase{"afterEscape", "\033", "[B" + kEnter, "apple"},
                    ResizeCase{"afterEscapeBracket", "\033[", "B" + kEnter, "apple"},
                    ResizeCase{"afterTheArrow", kDown, kEnter, "banana"}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

// --- Arguments ---------------------------------------------------------------

// Texts are bytes: whatever an option holds comes back as it was given
// (through the terminal's output processing, which turns LF into CR LF).
const std::vector<std::string> kStrangeTexts = {"",
                                                "\x01\x02\x7f\x08",
                                                "\xff\xfe\xc3(\xe2\x9d",
                                                "\ttab",
                                                "\033[31mred\033[0m",
                                                "line\nfeed",
                                                "\r",
                                                "caf\xc3\xa9 \xf0\x9f\x8d\x92",
                                                " "};

class FaultsStrangeText : public testing::TestWithParam<std::size_t> {};

TEST_P(FaultsStrangeText, ComesOutByteForByte) {
    const std::size_t chosen = GetParam();
    SCOPED_TRACE("\"" + pty::escape(kStrangeTexts[chosen]) + "\"");
    pty::Session run(command(" ", kStrangeTexts));
    ASSERT_TRUE(run.waitFor(kStrangeTexts.back() + kLineEnd)) << run.describe();
    std::string keys;
    for (std::size_t down = 0; down < chosen; ++down) {
        keys += kDown;
    }
    run.type(keys + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), onTerminal(kStrangeTexts[chosen] + "\n"))
        << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Options, FaultsStrangeText,
                         testing::Range(std::size_t{0}, kStrangeTexts.size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return "option" + std::to_string(info.param);
                         });

// As many options as the system lets one command line hold, and one option
// near the largest single argument: the whole frame is drawn every time and
// the choice comes back whole. Prints the program's peak memory, taken once
// the frame after the move is drawn (Enter adds nothing to it).
struct HugeCase {
    const char* name;
    std::vector<std::string> (*options)();
    std::string move;  // the key typed before Enter
    std::size_t choice;
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

// 50,000 options filling about 90% of the room for arguments and the
// environment, pointers included.
std::vector<std::string> fiftyThousand() {
    const long room = sysconf(_SC_ARG_MAX);
    const long each = room * 9 / 10 / 50000 - static_cast<long>(sizeof(char*)) - 1;
    if (each < 6) {
        ADD_FAILURE() << "ARG_MAX is only " << room;
        return {"too", "small"};
    }
    return numbered(50000, std::string(static_cast<std::size_t>(each) - 5, '-'));
}

std::vector<std::string> oneOf100KB() {
    std::string big(100000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    return {"small", big, "after"};
}

class FaultsHugeArguments : public testing::TestWithParam<HugeCase> {};

TEST_P(FaultsHugeArguments, ComeOutWhole) {
    const HugeCase& c = GetParam();
    const std::vector<std::string> options = c.options();
    ASSERT_GT(options.size(), c.choice);
    std::size_t bytes = 0;
    for (const std::string& option : options) {
        bytes += option.size() + 1;
    }
    pty::Session run(command("Big", options));
    const std::string lastLine = options.back() + kLineEnd;
    ASSERT_TRUE(run.waitFor(lastLine)) << pty::describe(run.finish());
    const std::size_t firstFrame = run.output().size();
    run.type(c.move);
    ASSERT_TRUE(run.waitFor(lastLine, firstFrame)) << pty::describe(run.finish());
    ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    const long peak = run.peakMemoryKiB();
    run.type(kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << "stderr: " << run.errors();
    const std::string result = resultLine(run.output(), "xterm");
    EXPECT_TRUE(result == options[c.choice] + "\r\n")
        << "got " << result.size() << " bytes: " << pty::escape(result.substr(0, 200));
    std::printf("%s: %zu bytes of options, %zu bytes of output, peak RSS %ld KiB\n", c.name, bytes,
                run.output().size(), peak);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultsHugeArguments,
    testing::Values(HugeCase{"fiftyThousandOptions", fiftyThousand, kUp, 49999},
                    HugeCase{"oneOptionOf100KB", oneOf100KB, kDown, 1}),
    [](const testing::TestParamInfo<HugeCase>& info) { return info.param.name; });

}  // namespace

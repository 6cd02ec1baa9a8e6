// How a run ends, and what the terminal is left as: every way out (Enter,
// the interrupt and quit keys, each signal that ends a process, a hangup,
// ended input), also while the options are still being read, in the first
// milliseconds of a run or in the middle of a line, gives the terminal back
// as it was (modes, cursor, alternate screen, rendition), with the right
// status or signal, the program's own message after the menu is left, and
// no choice reported as written when it was not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"
#include "terminfo.h"

namespace {

using namespace expected;
using terminfo::after;
using terminfo::leftOpen;
using terminfo::xterm;

using pty::count;

enum class Way {
    enter,            // Down, Enter
    interrupt,        // Ctrl-C typed: cbreak mode leaves the interrupt key on
    quit,             // Ctrl-\ typed, which cbreak mode leaves on as well
    terminate,        // SIGTERM
    signal,           // the signal the row expects to end it, sent while the menu is up
    hangupSignal,     // SIGHUP sent while the terminal is still there
    noInput,          // stdin is /dev/null and there is no controlling terminal
    inputEnds,        // stdin is a pipe holding Down and no Enter; no controlling terminal
    inputEndsInFile,  // the same from a regular file, which is readable at its end too
    inputClosed,      // stdin is closed (`<&-`) and there is no controlling terminal
    hangup,           // the terminal goes away under the program
    hangupNohup,      // the same, with SIGHUP ignored: the key read fails instead
};

// Where standard output goes: the terminal, a pipe, or a place the choice
// cannot be written to: /dev/full, a closed stream, a pipe whose reader has
// gone (with SIGPIPE ignored, or at its default action).
enum class Stdout { terminal, pipe, full, closed, readerGone, readerGoneSignalled };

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
    // The terminal's open file is non-blocking, as another program may
    // leave it.
    bool nonBlockingTerminal = false;
    // The options as lines of a pipe on stdin, the title alone: the keys
    // then come from the controlling terminal.
    bool optionsPiped = false;
};

// What standard error should say: why there is no choice, where the
// program says so itself.
std::string expectedErrors(const EndingCase& c) {
    if (c.way == Way::noInput || c.way == Way::inputEnds || c.way == Way::inputEndsInFile ||
        c.way == Way::inputClosed || c.way == Way::hangupNohup) {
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
        case Stdout::pipe:
        case Stdout::readerGoneSignalled: break;
    }
    return "";
}

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EndingsWays : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingsWays, LeaveTheTerminalAsItWas) {
    const EndingCase& c = GetParam();
    const bool noInput = c.way == Way::noInput || c.way == Way::inputEnds ||
                         c.way == Way::inputEndsInFile || c.way == Way::inputClosed;
    pty::Options options;
    options.term = c.term;
    options.stdoutToPipe = c.out == Stdout::pipe;
    options.stdoutClosed = c.out == Stdout::closed;
    options.stdoutReaderGone = c.out == Stdout::readerGone || c.out == Stdout::readerGoneSignalled;
    if (c.out == Stdout::readerGone) {
        options.ignoredSignals = {SIGPIPE};  // so that the write fails instead
    }
    if (c.out == Stdout::full) {
        options.stdoutFile = "/dev/full";
    }
    options.stdinFromDevNull = c.way == Way::noInput;
    options.stdinClosed = c.way == Way::inputClosed;
    if (c.way == Way::inputEnds || c.way == Way::inputEndsInFile) {
        options.input = kDown;
        options.inputInFile = c.way == Way::inputEndsInFile;
    }
    if (c.optionsPiped) {
        options.input = "apple\nbanana\ncherry\n";
    }
    options.nonBlockingTerminal = c.nonBlockingTerminal;
    // Else the keys would come from the terminal and the input never end.
    options.controllingTerminal = !noInput && c.controllingTerminal;
    // There curses sets the modes through stderr, which then must be the terminal.
    options.stderrToTerminal = !c.controllingTerminal;
    options.ignoreHangup = c.way == Way::hangupNohup;
    // With no terminal anywhere, the menu stays on a piped stdout.
    const bool menuOnPipe = noInput && !options.stderrToTerminal && c.out == Stdout::pipe;
    const termios before = pty::freshModes();
    pty::Session run(c.optionsPiped ? subject::command("Fruit", {}) : subject::fruit(), options);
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
        case Way::inputEnds:
        case Way::inputEndsInFile:
        case Way::inputClosed: break;
    }
    const pty::Ending end = run.finish();
    ASSERT_FALSE(end.timedOut) << run.describe();
    EXPECT_TRUE(endedAs(end, c.ended)) << run.describe();
    if (!menuOnPipe) {
        EXPECT_EQ(run.piped(), c.way == Way::enter && c.out == Stdout::pipe ? "banana\n" : "")
            << run.describe();
    }
    EXPECT_EQ(run.errors(), expectedErrors(c)) << run.describe();
    if (c.nonBlockingTerminal) {
        const int flags = run.terminalFlags();
        EXPECT_TRUE(flags >= 0 && (flags & O_NONBLOCK) != 0)
            << "the terminal's open file is left blocking: flags " << flags;
    }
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
    EXPECT_EQ(terminfo::afterEnd(out, c.term), chosenOnTerminal ? "banana\r\n" : "")
        << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingsWays,
    testing::Values(
        EndingCase{"enter", Way::enter, Stdout::terminal, "xterm", exitsWith(0), true},
        EndingCase{"enterPiped", Way::enter, Stdout::pipe, "xterm", exitsWith(0), true},
        EndingCase{"interrupt", Way::interrupt, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"interruptPiped", Way::interrupt, Stdout::pipe, "xterm", exitsWith(1), true},
        // A terminal that another program left non-blocking is so again after the choice,
        EndingCase{"enterNonBlocking", Way::enter, Stdout::terminal, "xterm", exitsWith(0), true, 0,
                   true, true},
        // and after Ctrl-C,
        EndingCase{"interruptNonBlocking", Way::interrupt, Stdout::terminal, "xterm", exitsWith(1),
                   true, 0, true, true},
        // and after any other ending signal, Ctrl-\ among them.
        EndingCase{"quitNonBlocking", Way::quit, Stdout::terminal, "xterm", killedBy(SIGQUIT), true,
                   0, true, true},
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
        // No controlling terminal: the menu goes to the terminal on stdin,
        // never into the choice's pipe.
        EndingCase{"quitPipedWithoutControllingTerminal", Way::signal, Stdout::pipe, "xterm",
                   killedBy(SIGQUIT), true, 0, false},
        // Pipes all round: there the menu has nowhere to go but stdout.
        EndingCase{"inputEndsPipesAllRound", Way::inputEnds, Stdout::pipe, "xterm", exitsWith(1),
                   true},
        // A choice that cannot be written is no success, and a closed
        // stdout does not send it to the terminal instead.
        EndingCase{"enterStdoutFull", Way::enter, Stdout::full, "xterm", exitsWith(1), true},
        EndingCase{"enterStdoutClosed", Way::enter, Stdout::closed, "xterm", exitsWith(1), true},
        // /dev/tty, opened to find the keys for piped options, does not fill the closed stdout.
        EndingCase{"enterStdoutClosedOptionsPiped", Way::enter, Stdout::closed, "xterm",
                   exitsWith(1), true, 0, true, false, true},
        EndingCase{"enterReaderGone", Way::enter, Stdout::readerGone, "xterm", exitsWith(1), true},
        // A reader that has gone ends the writer by SIGPIPE, as for any
        // command in a pipeline: the signal is not held back.
        EndingCase{"enterReaderGoneSignalled", Way::enter, Stdout::readerGoneSignalled, "xterm",
                   killedBy(SIGPIPE), true},
        EndingCase{"noInput", Way::noInput, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"inputEnds", Way::inputEnds, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"inputEndsInFile", Way::inputEndsInFile, Stdout::terminal, "xterm", exitsWith(1),
                   true},
        // A closed stdin is not filled in passing with a copy of the terminal, giving it keys.
        EndingCase{"inputClosed", Way::inputClosed, Stdout::terminal, "xterm", exitsWith(1), true},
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
                   false},
        // A keys' terminal that is no controlling one sends no SIGHUP when
        // it goes: the failed wait for a key ends by one all the same.
        EndingCase{"hangupWithoutControllingTerminal", Way::hangup, Stdout::pipe, "xterm",
                   killedBy(SIGHUP), false, 0, false}),
    [](const testing::TestParamInfo<EndingCase>& row) { return row.param.name; });

// Every way a run ends while the options are still coming, with the reading
// line up and the echo off: keys typed meanwhile count once the input ends,
// a slow input without a line is nothing to do, and an ending signal, typed
// or sent, ends the program by that signal. Each way gives the terminal its
// modes back, with the line erased.
enum class WhileReading { inputEnds, typed, sent };

struct ReadingEndCase {
    const char* name;
    std::string input;  // what the held pipe has before the keys
    std::string keys;   // typed while the line is up
    WhileReading then;
    int signal;  // sent, or the one the keys raise
    Ended ended;
    std::string piped;
};

void PrintTo(const ReadingEndCase& c, std::ostream* os) { *os << c.name; }

class EndingsWhileReading : public testing::TestWithParam<ReadingEndCase> {};

TEST_P(EndingsWhileReading, LeaveTheTerminalAsItWas) {
    const ReadingEndCase& c = GetParam();
    pty::Options options;
    options.input = c.input;
    options.inputHeld = true;
    options.stdoutToPipe = true;
    const termios fresh = pty::freshModes();
    pty::Session run(subject::command("Fruit", {}), options);
    const std::size_t lines = count(c.input, "\n");
    ASSERT_TRUE(run.waitFor(readingLine(std::to_string(lines) + (lines == 1 ? " line" : " lines"))))
        << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::withoutEcho(fresh))) << pty::describe(run.modes());
    run.type(c.keys);
    switch (c.then) {
        case WhileReading::inputEnds: run.closeInput(); break;
        case WhileReading::typed: break;
        case WhileReading::sent: run.signal(c.signal); break;
    }
    const pty::Ending end = run.finish();
    EXPECT_TRUE(endedAs(end, c.ended)) << run.describe();
    EXPECT_EQ(run.piped(), c.piped) << run.describe();
    EXPECT_EQ(run.errors(), "") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh))
        << "before: " << pty::describe(fresh) << "\nafter:  " << pty::describe(run.modes());
    EXPECT_FALSE(readingLineLeft(run.output())) << run.describe();
}

const std::string kTwoLines = "apple\nbanana\n";

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingsWhileReading,
    testing::Values(ReadingEndCase{"keysTypedMeanwhile", kTwoLines, kDown + kEnter,
                                   WhileReading::inputEnds, 0, exitsWith(0), "banana\n"},
                    ReadingEndCase{"noLineInTheEnd", "", kDown, WhileReading::inputEnds, 0,
                                   exitsWith(255), kNothingToDo},
                    ReadingEndCase{"interrupt", kTwoLines, kDown + kCtrlC, WhileReading::typed,
                                   SIGINT, killedBy(SIGINT), ""},
                    ReadingEndCase{"quit", kTwoLines, kDown + kCtrlBackslash, WhileReading::typed,
                                   SIGQUIT, killedBy(SIGQUIT), ""},
                    ReadingEndCase{"terminate", kTwoLines, kDown, WhileReading::sent, SIGTERM,
                                   killedBy(SIGTERM), ""},
                    ReadingEndCase{"hangupSignal", kTwoLines, kDown, WhileReading::sent, SIGHUP,
                                   killedBy(SIGHUP), ""},
                    ReadingEndCase{"realTimeSignal", kTwoLines, kDown, WhileReading::sent,
                                   SIGRTMIN + 1, killedBy(SIGRTMIN + 1), ""}),
    [](const testing::TestParamInfo<ReadingEndCase>& row) { return row.param.name; });

// A signal in the first moments of a run, while curses is still setting up
// the terminal: whatever it lands on, the terminal is as it was afterwards.
// Curses changes the modes and then installs its handlers in a span of
// microseconds, so each case makes many runs at spread-out moments.
struct EarlyCase {
    const char* name;
    int signal;
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class EndingsEarlySignal : public testing::TestWithParam<EarlyCase> {};

TEST_P(EndingsEarlySignal, LeavesTheTerminalAsItWas) {
    const EarlyCase& c = GetParam();
    constexpr int kRuns = 150;
    const termios fresh = pty::freshModes();
    std::mt19937 random(static_cast<std::mt19937::result_type>(c.signal) * 7919U);
    std::uniform_int_distribution<int> micros(0, 4000);
    for (int i = 0; i < kRuns; ++i) {
        const int delay = micros(random);
        pty::Session run(subject::fruit());
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        run.signal(c.signal);
        const pty::Ending end = run.finish();
        const std::string& out = run.output();
        const bool broken = end.timedOut || !pty::sameModes(run.modes(), fresh) ||
                            leftOpen(out, "civis", "cnorm") || leftOpen(out, "smcup", "rmcup");
        ASSERT_FALSE(broken) << "run " << i << ", signal " << delay << " us after the start\n"
                             << pty::describe(run.modes()) << "\n"
                             << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingsEarlySignal,
                         testing::Values(EarlyCase{"interrupt", SIGINT},
                                         EarlyCase{"terminate", SIGTERM},
                                         EarlyCase{"hangup", SIGHUP}, EarlyCase{"quit", SIGQUIT},
                                         EarlyCase{"userSignal", SIGUSR1}),
                         [](const testing::TestParamInfo<EarlyCase>& row) {
                             return row.param.name;
                         });

// Every signal whose default action ends a process (Term or Core in
// signal(7)), from 1 to SIGRTMAX, written out here apart from the program's
// own list, so that one left out there fails here. SIGKILL cannot be
// caught; the two below SIGRTMIN are the C library's own.
struct EndingSignal {
    std::string name;
    int number;
};

void PrintTo(const EndingSignal& s, std::ostream* os) { *os << s.name << " (" << s.number << ")"; }

std::vector<EndingSignal> endingSignals() {
    std::vector<EndingSignal> all = {
        {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},   {"SIGQUIT", SIGQUIT},
        {"SIGILL", SIGILL},   {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},
        {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},   {"SIGUSR1", SIGUSR1},
        {"SIGSEGV", SIGSEGV}, {"SIGUSR2", SIGUSR2}, {"SIGPIPE", SIGPIPE},
        {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM}, {"SIGSTKFLT", SIGSTKFLT},
        {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ}, {"SIGVTALRM", SIGVTALRM},
        {"SIGPROF", SIGPROF}, {"SIGIO", SIGIO},     {"SIGPWR", SIGPWR},
        {"SIGSYS", SIGSYS}};
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        all.push_back({"SIGRTMINplus" + std::to_string(number - SIGRTMIN), number});
    }
    return all;
}

// While the menu is up, or once the terminal is given back and the choice
// is blocked in its write to a pipe that no one reads yet.
enum class When { menuUp, choiceBlocked };

class EndingsBySignal : public testing::TestWithParam<std::tuple<EndingSignal, When>> {};

TEST_P(EndingsBySignal, LeavesTheTerminalAsItWas) {
    const auto& [signal, when] = GetParam();
    pty::Options options;
    options.stdoutToPipe = true;
    options.holdStdout = true;
    // A sanitizer's runtime reports some of these itself; here the
    // program's own handling is what is tested.
    options.environment = {
        {"ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"}};
    const termios fresh = pty::freshModes();
    const std::string big = subject::lettered(100000);
    pty::Session run(subject::command("Big", {"small", big}), options);
    ASSERT_TRUE(run.waitFor("small")) << pty::describe(run.finish());
    ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    if (when == When::choiceBlocked) {
        run.type(kDown + kEnter);
        ASSERT_TRUE(run.waitFor(xterm("rmkx"))) << pty::describe(run.finish());
        ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
    }
    const std::size_t sentAt = run.output().size();
    run.signal(signal.number);
    // Read only once it has ended, so that the write cannot go on meanwhile.
    const pty::Ending end = run.finish();
    run.collectStdout();
    // Curses ends the program itself on these two while the menu is up.
    const bool byCurses =
        when == When::menuUp && (signal.number == SIGINT || signal.number == SIGTERM);
    EXPECT_TRUE(byCurses ? pty::exitedWith(end, 1) : pty::killedBy(end, signal.number))
        << "stderr: " << run.errors();
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
    EXPECT_EQ(run.errors(), "");
    const std::string& out = run.output();
    if (when == When::menuUp) {
        EXPECT_NE(after(out, xterm("civis")).find(xterm("cnorm")), std::string::npos)
            << "the cursor is left hidden: " << pty::escape(out.substr(sentAt));
        EXPECT_NE(after(out, xterm("smcup")).find(xterm("rmcup")), std::string::npos)
            << "the alternate screen is not left: " << pty::escape(out.substr(sentAt));
        EXPECT_EQ(run.piped(), "");
    } else {
        // The terminal was given back before the write: nothing more for
        // it, and nothing of the menu's in the choice's stream.
        EXPECT_EQ(out.substr(sentAt), "");
        EXPECT_FALSE(run.piped().empty());
        EXPECT_TRUE(run.piped() == big.substr(0, run.piped().size()))
            << "the pipe holds more than a part of the choice: " << run.piped().size()
            << " bytes, ending "
            << pty::escape(run.piped().substr(run.piped().size() -
                                              std::min<std::size_t>(run.piped().size(), 100)));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingsBySignal,
                         testing::Combine(testing::ValuesIn(endingSignals()),
                                          testing::Values(When::menuUp, When::choiceBlocked)),
                         [](const testing::TestParamInfo<std::tuple<EndingSignal, When>>& row) {
                             return std::get<0>(row.param).name +
                                    (std::get<1>(row.param) == When::menuUp ? "_menuUp"
                                                                            : "_choiceBlocked");
                         });

// A signal in the middle of the marked line, on a console without an
// alternate screen where the menu stays in view: the rendition is put back
// to normal, and the text after the program is not bold blue.
TEST(EndingsMidLine, SignalPutsTheRenditionBack) {
    pty::Options options;
    options.term = "linux";
    const std::string big = subject::lettered(100000);
    pty::Session run(subject::command("Big", {"small", big}), options);
    ASSERT_TRUE(run.waitFor("small")) << pty::describe(run.finish());
    ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    run.type(kDown);
    ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
    run.signal(SIGUSR1);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::killedBy(end, SIGUSR1));
    const auto normal = terminfo::capability("linux", "sgr0");
    ASSERT_TRUE(normal);
    const std::string tail = after(run.output(), kMarked);
    EXPECT_EQ(tail.find(kLineEnd), std::string::npos) << "the marked line was not cut";
    EXPECT_NE(tail.find(*normal), std::string::npos)
        << "no normal rendition after the cut: "
        << pty::escape(tail.substr(tail.size() - std::min<std::size_t>(tail.size(), 100)));
}

// The program's own messages come after the terminal is back, so that they
// stay on the user's screen rather than on the menu's.
struct MessageCase {
    const char* name;
    std::string message;
    bool inputEnds;  // else stdout is /dev/full and Enter is typed
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class EndingsMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(EndingsMessages, ComeAfterTheMenuIsLeft) {
    const MessageCase& c = GetParam();
    pty::Options options;
    options.stderrToTerminal = true;
    if (c.inputEnds) {
        options.input = kDown;
        options.controllingTerminal = false;
    } else {
        options.stdoutFile = "/dev/full";
    }
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    if (!c.inputEnds) {
        run.type(kEnter);
    }
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    const std::string& out = run.output();
    const std::size_t left = out.rfind(xterm("rmcup"));
    ASSERT_NE(left, std::string::npos) << run.describe();
    EXPECT_NE(out.find(pty::asShown(c.message), left), std::string::npos) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsMessages,
    testing::Values(MessageCase{"inputEnded", kInputEnded, true},
                    MessageCase{"choiceNotWritten", kCannotWrite + "No space left on device\n",
                                false}),
    [](const testing::TestParamInfo<MessageCase>& row) { return row.param.name; });

}  // namespace

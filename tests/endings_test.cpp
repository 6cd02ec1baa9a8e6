// How a run ends, and what may cut into it on the way: every ending gives
// the terminal back as it was, with the right status and no choice lost or
// reported as written when it was not; a stop, a resize or a signal at any
// moment, from the first milliseconds on, leaves the menu whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "executable.h"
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
        // and after Ctrl-C.
        EndingCase{"interruptNonBlocking", Way::interrupt, Stdout::terminal, "xterm", exitsWith(1),
                   true, 0, true, true},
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

// Ctrl-Z: curses gives the terminal back before the program stops, and takes
// it again when the program is continued; the menu is drawn again at once,
// with the same option marked, and the run goes on as before, however often
// the window was resized meanwhile (the shell has the terminal then, so
// the program learns of the new size only once continued). SIGTTIN and
// SIGTTOU sent to it stop it the same way.
struct SuspendCase {
    const char* name;
    int resizes;   // while stopped
    int sent = 0;  // the signal sent to stop it; 0: Ctrl-Z typed
};

void PrintTo(const SuspendCase& c, std::ostream* os) { *os << c.name; }

class EndingsSuspend : public testing::TestWithParam<SuspendCase> {};

TEST_P(EndingsSuspend, StopsInNormalModesAndResumesWithTheMenu) {
    const SuspendCase& c = GetParam();
    pty::Options options;
    options.jobControl = true;
    const termios before = pty::freshModes();
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(kDown);
    // The program is the shell's child here, so its reads cannot be watched.
    ASSERT_TRUE(run.waitFor(kMarked + "banana")) << run.describe();
    ASSERT_FALSE(pty::sameModes(run.modes(), before)) << run.describe();

    const std::size_t typedAt = run.output().size();
    if (c.sent == 0) {
        run.type(kCtrlZ);
    } else {
        run.signalProgram(c.sent);
    }
    ASSERT_TRUE(run.waitStopped()) << run.describe();
    // What it wrote before it stopped may still be on its way.
    run.waitFor(xterm("cnorm"), typedAt);
    run.waitFor(xterm("rmcup"), typedAt);
    const termios stopped = run.modes();
    EXPECT_TRUE(pty::sameModes(stopped, before))
        << "before:  " << pty::describe(before) << "\nstopped: " << pty::describe(stopped);
    const std::string atStop = run.output();
    EXPECT_NE(after(atStop, xterm("civis")).find(xterm("cnorm")), std::string::npos)
        << "the cursor is hidden while stopped\n"
        << run.describe();
    EXPECT_NE(after(atStop, xterm("smcup")).find(xterm("rmcup")), std::string::npos)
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
    ASSERT_TRUE(run.waitFor(xterm("clear"), atStop.size())) << run.describe();
    const std::size_t repaintAt = run.output().find(xterm("clear"), atStop.size());
    const std::string frame = kHome + "Fruit\n" + optionLines({"apple", "banana", "cherry"}, 1);
    ASSERT_TRUE(run.waitFor(frame, repaintAt)) << "no frame after the resume\n" << run.describe();
    const std::size_t resumedAt = run.output().find(frame, repaintAt) + frame.size();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "cherry\r\n") << run.describe();
    // Once back, one frame a key, as before the stop; a new size is one
    // key more.
    const std::size_t frames = c.resizes > 0 ? 2 : 1;
    EXPECT_EQ(count(run.output().substr(resumedAt), "Fruit\n"), frames) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsSuspend,
    testing::Values(SuspendCase{"resumed", 0}, SuspendCase{"resizedWhileStopped", 1},
                    SuspendCase{"resizedThriceWhileStopped", 3},
                    SuspendCase{"bySigttin", 0, SIGTTIN}, SuspendCase{"bySigttou", 1, SIGTTOU}),
    [](const testing::TestParamInfo<SuspendCase>& row) { return row.param.name; });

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

// Ctrl-Z while the options are still coming from standard input, typed
// before the reading line shows or once it does: the program stops at
// once, the line erased and the terminal's own modes back. Once continued,
// it takes the terminal again (the echo off, the line drawn) and reads on,
// a key typed then counts, and the menu comes when the input ends.
struct SuspendReadingCase {
    const char* name;
    bool lineFirst;
};

void PrintTo(const SuspendReadingCase& c, std::ostream* os) { *os << c.name; }

class EndingsSuspendBeforeTheMenu : public testing::TestWithParam<SuspendReadingCase> {};

TEST_P(EndingsSuspendBeforeTheMenu, WhileTheOptionsAreRead) {
    const SuspendReadingCase& c = GetParam();
    pty::Options options;
    options.jobControl = true;
    options.input = "apple\n";
    options.inputHeld = true;
    options.stdoutToPipe = true;
    const termios fresh = pty::freshModes();
    pty::Session run(subject::command("Fruit", {}), options);
    ASSERT_TRUE(run.waitUntil([&] { return run.inputTaken(); })) << run.describe();
    if (c.lineFirst) {
        ASSERT_TRUE(run.waitFor(readingLine("1 line"))) << run.describe();
    }
    run.type(kCtrlZ);
    ASSERT_TRUE(run.waitStopped()) << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
    EXPECT_FALSE(readingLineLeft(run.output())) << run.describe();
    const std::size_t stoppedAt = run.output().size();
    run.signal(SIGCONT);
    ASSERT_TRUE(run.waitFor(readingLine("1 line"), stoppedAt)) << run.describe();
    ASSERT_TRUE(run.waitUntil([&] { return pty::sameModes(run.modes(), pty::withoutEcho(fresh)); }))
        << pty::describe(run.modes());
    run.type(kDown);
    run.feedInput("banana\n");
    run.closeInput();
    ASSERT_TRUE(run.waitFor("Fruit\n" + optionLines({"apple", "banana"}, 1))) << run.describe();
    run.type(kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(run.piped(), "banana\n") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingsSuspendBeforeTheMenu,
                         testing::Values(SuspendReadingCase{"beforeTheLine", false},
                                         SuspendReadingCase{"withTheLine", true}),
                         [](const testing::TestParamInfo<SuspendReadingCase>& row) {
                             return row.param.name;
                         });

// A signal ignored when the program starts stays ignored: its key does
// nothing and the menu goes on (a stop would leave the run hanging).
struct IgnoredCase {
    const char* name;
    int signal;
    std::string key;  // that sends it
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class EndingsIgnored : public testing::TestWithParam<IgnoredCase> {};

TEST_P(EndingsIgnored, KeyDoesNothing) {
    const IgnoredCase& c = GetParam();
    pty::Options options;
    options.jobControl = true;
    options.ignoreStop = c.signal == SIGTSTP;
    if (c.signal != SIGTSTP) {
        options.ignoredSignals = {c.signal};
    }
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(c.key + kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "banana\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingsIgnored,
                         testing::Values(IgnoredCase{"stop", SIGTSTP, kCtrlZ},
                                         IgnoredCase{"interrupt", SIGINT, kCtrlC},
                                         IgnoredCase{"quit", SIGQUIT, kCtrlBackslash}),
                         [](const testing::TestParamInfo<IgnoredCase>& row) {
                             return row.param.name;
                         });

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

// A signal that cuts a frame's write short (a resize, a stop and resume)
// while the frame is blocked on a terminal that reads slowly: the frames
// after it are drawn whole, and the choice is right. After a resume the rest
// of the cut frame lands on curses' repainted screen, so the frame is drawn
// again on a cleared one, also when a second stop cuts into that redraw. A
// write cut before its first byte fails, and leaves the output stream failed.
// On a terminal whose open file another program left non-blocking, a
// reader that pauses makes no frame lose a byte: the frame waits for room.
enum class Interruption { resize, stop, stopTyped, readerPauses };

struct CutShortCase {
    const char* name;
    Interruption by;
    bool beforeTheFirstByte = false;  // the terminal is full before the frame starts
    int stops = 1;                    // the second lands on the redraw after the first resume
    // Options of about 22 bytes a line: enough that a frame fills the terminal.
    int options = 2000;
};

void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }

class EndingsCutShortFrame : public testing::TestWithParam<CutShortCase> {};

TEST_P(EndingsCutShortFrame, LeavesTheNextFramesWhole) {
    const CutShortCase& c = GetParam();
    pty::Options options;
    options.jobControl = c.by == Interruption::stop || c.by == Interruption::stopTyped;
    options.nonBlockingTerminal = c.by == Interruption::readerPauses;
    const std::vector<std::string> list = subject::numbered(c.options);
    pty::Session run(subject::command("Big", list), options);
    ASSERT_TRUE(run.waitFor(list.back() + kLineEnd)) << pty::describe(run.finish());
    ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    if (c.beforeTheFirstByte) {
        run.fillTerminal('z');
    }
    const std::size_t typedAt = run.output().size();
    run.type(kDown);
    // Nothing is read from the terminal meanwhile, so the frame fills it up.
    ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
    const std::string clear = xterm("clear");
    const std::string redrawn = kHome + "Big\n" + optionLines(list, 1);
    if (c.by == Interruption::resize) {
        run.resize(30, 100);
    }
    const bool stops = c.by == Interruption::stop || c.by == Interruption::stopTyped;
    for (int stop = 1; stop <= (stops ? c.stops : 0); ++stop) {
        if (stop > 1) {
            // Read up to the clear before the redraw, then no further, so
            // that the redraw fills the terminal in its turn.
            const std::size_t resumedAt = run.output().size();
            ASSERT_TRUE(run.readUntil([&] {
                return count(run.output().substr(resumedAt), clear) >= 2;
            })) << pty::describe(run.finish());
            ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << pty::describe(run.finish());
        }
        if (c.by == Interruption::stopTyped) {
            run.type(kCtrlZ);
        } else {
            run.signalProgram(SIGTSTP);
        }
        ASSERT_TRUE(run.waitStopped()) << pty::describe(run.finish());
        run.signal(SIGCONT);
    }
    if (stops) {
        // Since the last clear: the frame, whole, and nothing else.
        EXPECT_TRUE(run.waitUntil([&] { return after(run.output(), clear) == redrawn; }))
            << "after the last clear: " << pty::escape(after(run.output(), clear).substr(0, 300));
    } else {
        ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
    }
    if (c.by == Interruption::readerPauses) {
        // Its last bytes may still be on their way once the program waits.
        EXPECT_TRUE(run.waitFor(redrawn, typedAt))
            << "the frame lost bytes: " << run.output().size() - typedAt << " bytes";
    }
    const std::size_t from = run.output().size();
    run.type("x");  // redraws only
    ASSERT_TRUE(run.waitFor(redrawn, from))
        << "the frame after is not whole: " << run.output().size() - from << " bytes\n"
        << pty::describe(run.finish());
    run.type(kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << "stderr: " << run.errors();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "option 2\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsCutShortFrame,
    testing::Values(CutShortCase{"byResize", Interruption::resize},
                    CutShortCase{"byStopAndContinue", Interruption::stop},
                    CutShortCase{"byCtrlZTyped", Interruption::stopTyped},
                    CutShortCase{"byStopBeforeTheFirstByte", Interruption::stop, true},
                    // Larger, so that what is left of the redraw still fills it.
                    CutShortCase{"byTwoStops", Interruption::stop, false, 2, 8000},
                    CutShortCase{"byAPauseOnANonBlockingTerminal", Interruption::readerPauses}),
    [](const testing::TestParamInfo<CutShortCase>& row) { return row.param.name; });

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

// Started in the background. With SIGTTIN and SIGTTOU ignored, as
// `(trap '' TTIN TTOU; exec pickone ...) &` does, the terminal would take
// the menu onto the screen of the job in the foreground and fail every
// read: the run ends before drawing anything, with status 1 and the
// message. With both at their defaults the job stops, as job control means,
// and goes on once brought to the foreground. Started in the foreground
// with both ignored, then stopped with Ctrl-Z and sent to the background
// with `bg`: the next key cannot be read, and the run ends with the same
// message, not as if the input had ended.
struct BackgroundCase {
    const char* name;
    bool stops;
    bool sentThere = false;  // Ctrl-Z and `bg` once the menu is up
};

void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class EndingsBackground : public testing::TestWithParam<BackgroundCase> {};

TEST_P(EndingsBackground, DrawsNothingOnAnotherJobsScreen) {
    const BackgroundCase& c = GetParam();
    pty::Options options;
    options.jobControl = true;
    options.background = !c.sentThere;
    options.backgroundStops = c.stops;
    if (c.sentThere) {
        options.ignoredSignals = {SIGTTIN, SIGTTOU};
        options.resumeInBackground = true;
    }
    pty::Session run(subject::fruit(), options);
    if (c.sentThere) {
        ASSERT_TRUE(run.waitFor("cherry" + kLineEnd)) << run.describe();
        run.type(kCtrlZ);
        ASSERT_TRUE(run.waitStopped()) << run.describe();
        const std::size_t stoppedAt = run.output().size();
        run.signal(SIGCONT);  // `bg`
        // The menu drawn again: the key below comes after the resume.
        ASSERT_TRUE(run.waitFor("cherry" + kLineEnd, stoppedAt)) << run.describe();
        run.type(kDown);
        const pty::Ending end = run.finish();
        EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
        EXPECT_EQ(run.errors(), kNotOurs) << run.describe();
        EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << pty::describe(run.modes());
        return;
    }
    if (!c.stops) {
        const pty::Ending end = run.finish();
        EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
        EXPECT_EQ(run.errors(), kNotOurs) << run.describe();
        EXPECT_EQ(run.output(), "") << run.describe();
        EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << pty::describe(run.modes());
        return;
    }
    ASSERT_TRUE(run.waitStopped()) << run.describe();
    EXPECT_EQ(run.output(), "") << run.describe();
    run.signal(SIGCONT);  // `fg`
    ASSERT_TRUE(run.waitFor("cherry" + kLineEnd)) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "banana\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsBackground,
    testing::Values(
        BackgroundCase{"ttinAndTtouIgnored", false}, BackgroundCase{"stopsUntilForeground", true},
        // After Ctrl-Z and `bg` a key fails as another job's terminal, not as ended input.
        BackgroundCase{"sentThereWithCtrlZAndBg", false, true}),
    [](const testing::TestParamInfo<BackgroundCase>& row) { return row.param.name; });

// A stop at a known point: sent while the program waits for a key, also
// in the middle of a sequence, or while curses updates the screen (after a
// resize read as the last byte of a sequence, on a full terminal, so that
// the update is blocked in its write). Each is obeyed, and after `fg` the menu is back and takes
// keys. Curses ignores SIGTSTP while it updates the screen, which a
// refresh after every sequence did even with nothing to write. A stop in
// the middle of a sequence drops the rest of it, typed or not: the next
// arrow key after `fg` is one of its own.
enum class StopPoint { keyWait, keyWaitInASequence, update };

struct KnownPointCase {
    const char* name;
    StopPoint at;
};

void PrintTo(const KnownPointCase& c, std::ostream* os) { *os << c.name; }

class EndingsStopAtAKnownPoint : public testing::TestWithParam<KnownPointCase> {};

TEST_P(EndingsStopAtAKnownPoint, IsObeyedAndTheMenuComesBack) {
    const KnownPointCase& c = GetParam();
    pty::Options options;
    options.jobControl = true;
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("cherry" + kLineEnd)) << run.describe();
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    switch (c.at) {
        case StopPoint::keyWait: run.signalProgram(SIGTSTP); break;
        case StopPoint::keyWaitInASequence:
            run.type("\033");
            ASSERT_TRUE(run.waitForRead()) << run.describe();
            run.signalProgram(SIGTSTP);
            break;
        case StopPoint::update:
            run.type("\033[");
            ASSERT_TRUE(run.waitForRead()) << run.describe();
            run.fillTerminal('z');
            run.resize(30, 90);
            ASSERT_TRUE(run.waitBlockedWriting(STDOUT_FILENO)) << run.describe();
            run.signalProgram(SIGTSTP);
            break;
    }
    ASSERT_TRUE(run.waitStopped()) << "the stop was lost\n" << run.describe();
    const std::size_t stoppedAt = run.output().size();
    run.signal(SIGCONT);
    ASSERT_TRUE(run.waitFor(xterm("clear"), stoppedAt)) << run.describe();
    const std::size_t clearedAt = run.output().find(xterm("clear"), stoppedAt);
    ASSERT_TRUE(run.waitFor("cherry" + kLineEnd, clearedAt)) << "no menu after fg\n"
                                                             << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    ASSERT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "banana\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsStopAtAKnownPoint,
    testing::Values(KnownPointCase{"keyWait", StopPoint::keyWait},
                    KnownPointCase{"keyWaitInASequence", StopPoint::keyWaitInASequence},
                    KnownPointCase{"update", StopPoint::update}),
    [](const testing::TestParamInfo<KnownPointCase>& row) { return row.param.name; });

// A stop at any moment, from the first milliseconds of a run to the last,
// while curses is setting the terminal up or giving it back: while stopped
// the terminal is in its own modes with the cursor shown, and the run then
// goes on to its choice. Each case makes many runs at spread-out moments.
enum class StopAt { start, end };

struct StopCase {
    const char* name;
    StopAt at;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class EndingsStopAtAnyMoment : public testing::TestWithParam<StopCase> {};

TEST_P(EndingsStopAtAnyMoment, StopsInTheTerminalsOwnModes) {
    const StopCase& c = GetParam();
    constexpr int kRuns = 200;
    const termios fresh = pty::freshModes();
    std::mt19937 random(c.at == StopAt::start ? 17U : 29U);
    // From the fork, and from the Enter, to past the point where curses is
    // done with the terminal.
    std::uniform_int_distribution<int> micros(0, c.at == StopAt::start ? 4000 : 400);
    pty::Options options;
    options.jobControl = true;
    for (int i = 0; i < kRuns; ++i) {
        const int delay = micros(random);
        pty::Session run(subject::fruit(), options);
        ASSERT_TRUE(run.waitUntil([&] { return run.program() > 0; })) << run.describe();
        if (c.at == StopAt::end) {
            ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
            run.type(kEnter);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        run.signalProgram(SIGTSTP);
        std::size_t resumedFrom = 0;
        if (run.waitStopped()) {
            // What it wrote before it stopped may still be on its way.
            const auto givenBack = [&] {
                return !leftOpen(run.output(), "civis", "cnorm") &&
                       !leftOpen(run.output(), "smcup", "rmcup");
            };
            const bool shown = run.waitUntil(givenBack);
            ASSERT_TRUE(pty::sameModes(run.modes(), fresh) && shown)
                << "run " << i << ", stopped " << delay << " us in: " << pty::describe(run.modes())
                << "\n"
                << run.describe();
            resumedFrom = run.output().size();
            run.signal(SIGCONT);
        }
        if (c.at == StopAt::start) {
            // Typed once the menu is back: a resume drops what was typed before.
            ASSERT_TRUE(run.waitFor("cherry" + kLineEnd, resumedFrom)) << "run " << i << "\n"
                                                                       << run.describe();
            run.type(kEnter);
        } else if (resumedFrom > 0) {
            // The stop may have come before the Enter was read, and dropped
            // it: then the menu comes back, and only then is Enter typed
            // again, or the resume drops that one too. Else the choice comes.
            const auto back = [&] {
                const std::size_t menu = run.output().find("cherry" + kLineEnd, resumedFrom);
                return menu != std::string::npos ||
                       run.output().find("apple\r\n") != std::string::npos;
            };
            ASSERT_TRUE(run.waitUntil(back)) << "run " << i << "\n" << run.describe();
            if (run.output().find("cherry" + kLineEnd, resumedFrom) != std::string::npos) {
                run.type(kEnter);
            }
        }
        const pty::Ending end = run.finish();
        ASSERT_TRUE(pty::exitedWith(end, 0)) << "run " << i << "\n" << run.describe();
        ASSERT_TRUE(pty::sameModes(run.modes(), fresh)) << "run " << i << "\n" << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingsStopAtAnyMoment,
                         testing::Values(StopCase{"atTheStart", StopAt::start},
                                         StopCase{"atTheEnd", StopAt::end}),
                         [](const testing::TestParamInfo<StopCase>& row) {
                             return row.param.name;
                         });

// A stop at a moment no signal from outside can be aimed at, made there by
// a library preloaded into pickone (support/stop_at.cpp): between curses'
// look for a waiting key and its read of it, or inside the session's start
// or end. A stop typed at the terminal also flushes its input, so the key
// that curses' look saw is gone before its read: the stop is obeyed all the
// same, and the menu comes back whole after `fg`; one that is only raised
// leaves the key, which is kept. Where the terminal cannot be opened again
// for the keys, a typed stop leaves the key too. A stop inside the
// session's end leaves the terminal in its own modes for good.
struct KeyReadStopCase {
    const char* name;
    const char* at;  // STOP_AT
    const char* as;  // STOP_AS
    bool noTerminalName;
    bool keyKept;  // the Enter typed before the stop still counts
};

void PrintTo(const KeyReadStopCase& c, std::ostream* os) { *os << c.name; }

class EndingsStopInTheKeyRead : public testing::TestWithParam<KeyReadStopCase> {};

TEST_P(EndingsStopInTheKeyRead, IsObeyedAndTheMenuComesBack) {
    const KeyReadStopCase& c = GetParam();
    const std::optional<executable::Facts> program = executable::read(subject::binary());
    if (!program || !program->interpreter ||
        program->machine != executable::read("/proc/self/exe").value().machine) {
        GTEST_SKIP() << subject::binary() << ": loads no library of this processor to preload";
    }
    pty::Options options;
    options.jobControl = true;
    options.environment = {{"LD_PRELOAD", PICKONE_STOP_AT},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                           {"STOP_AT", c.at},
                           {"STOP_AS", c.as},
                           {"NO_TERMINAL_NAME", c.noTerminalName ? "1" : "0"}};
    const termios fresh = pty::freshModes();
    const std::string frame = "Fruit\n" + optionLines({"apple", "banana", "cherry"}, 0);
    pty::Session run(subject::fruit(), options);
    if (std::string_view(c.at) != "newterm") {
        ASSERT_TRUE(run.waitFor(frame)) << run.describe();
        run.type(kEnter);
    }
    ASSERT_TRUE(run.waitStopped()) << "the stop was not obeyed\n" << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
    const std::size_t stoppedAt = run.output().size();
    run.signal(SIGCONT);
    if (!c.keyKept) {
        ASSERT_TRUE(run.waitFor(frame, stoppedAt)) << "no menu after fg\n" << run.describe();
        run.type(kEnter);
    }
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "apple\r\n") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsStopInTheKeyRead,
    testing::Values(KeyReadStopCase{"typed", "keyRead", "typed", false, false},
                    KeyReadStopCase{"raised", "keyRead", "raised", false, true},
                    KeyReadStopCase{"typedWithNoSecondOpen", "keyRead", "typed", true, true},
                    KeyReadStopCase{"typedAsTheSessionBegins", "newterm", "typed", false, false},
                    KeyReadStopCase{"typedAsTheSessionEnds", "endwin", "typed", false, true}),
    [](const testing::TestParamInfo<KeyReadStopCase>& row) { return row.param.name; });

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

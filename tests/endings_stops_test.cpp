// Every stop and what follows it: Ctrl-Z, SIGTSTP, SIGTTIN and SIGTTOU
// with the menu up, while the options are still read, at a known point, at
// any moment from the start to the end, inside curses' key read, in the
// background, and cutting a frame short (a resize too): while stopped the
// terminal is in its own modes, and after `fg` the menu is back whole and
// takes keys. A stop, interrupt or quit ignored at the start stays ignored.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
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

}  // namespace

// What pickone survives: every way a run can end gives the terminal back as
// it was, a terminal that goes away ends the run at once, and strange
// terminals, screens and arguments neither crash nor hang it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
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
    hangupSignal,  // SIGHUP sent while the terminal is still there
    noInput,       // stdin is /dev/null and there is no controlling terminal
    inputEnds,     // stdin is a pipe holding Down and no Enter; no controlling terminal
    hangup,        // the terminal goes away under the program
    hangupNohup,   // the same, with SIGHUP ignored: the key read fails instead
};

enum class Stdout { terminal, pipe };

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
    bool terminal;  // the terminal is still there to inspect afterwards
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class FaultsEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(FaultsEndings, LeaveTheTerminalAsItWas) {
    const EndingCase& c = GetParam();
    const bool noInput = c.way == Way::noInput || c.way == Way::inputEnds;
    pty::Options options;
    options.term = c.term;
    options.stdoutToPipe = c.out == Stdout::pipe;
    options.stdinFromDevNull = c.way == Way::noInput;
    if (c.way == Way::inputEnds) {
        options.input = kDown;
    }
    // Else the keys would come from the terminal and the input never end.
    options.controllingTerminal = !noInput;
    options.ignoreHangup = c.way == Way::hangupNohup;
    const termios before = pty::freshModes();
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    if (!noInput) {
        // In the key read, with curses' modes in force.
        ASSERT_TRUE(run.waitForRead()) << run.describe();
        EXPECT_FALSE(pty::sameModes(run.modes(), before)) << pty::describe(run.modes());
    }
    switch (c.way) {
        case Way::enter: run.type(kDown + kEnter); break;
        case Way::interrupt: run.type(kCtrlC); break;
        case Way::quit: run.type(kCtrlBackslash); break;
        case Way::terminate: run.signal(SIGTERM); break;
        case Way::hangupSignal: run.signal(SIGHUP); break;
        case Way::hangup:
        case Way::hangupNohup: run.closeTerminal(); break;
        case Way::noInput:
        case Way::inputEnds: break;
    }
    const pty::Ending end = run.finish();
    ASSERT_FALSE(end.timedOut) << run.describe();
    EXPECT_TRUE(endedAs(end, c.ended)) << run.describe();
    EXPECT_EQ(run.piped(), c.way == Way::enter && c.out == Stdout::pipe ? "banana\n" : "")
        << run.describe();
    if (!c.terminal) {
        return;
    }
    const termios now = run.modes();
    EXPECT_TRUE(pty::sameModes(now, before))
        << "before: " << pty::describe(before) << "\nafter:  " << pty::describe(now) << "\n"
        << run.describe();

    const std::string& out = run.output();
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
    }
    const bool chosenOnTerminal = c.way == Way::enter && c.out == Stdout::terminal;
    EXPECT_EQ(resultLine(out, c.term), chosenOnTerminal ? "banana\r\n" : "") << run.describe();
    if (noInput) {
        EXPECT_EQ(run.errors(), kInputEnded) << run.describe();
    }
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
        EndingCase{"noInput", Way::noInput, Stdout::terminal, "xterm", exitsWith(1), true},
        EndingCase{"inputEnds", Way::inputEnds, Stdout::terminal, "xterm", exitsWith(1), true},
        // A description without an alternate screen.
        EndingCase{"enterOnLinuxConsole", Way::enter, Stdout::terminal, "linux", exitsWith(0),
                   true},
        EndingCase{"interruptOnLinuxConsole", Way::interrupt, Stdout::terminal, "linux",
                   exitsWith(1), true},
        EndingCase{"quitOnLinuxConsole", Way::quit, Stdout::terminal, "linux", killedBy(SIGQUIT),
                   true},
        EndingCase{"hangup", Way::hangup, Stdout::terminal, "xterm", killedBy(SIGHUP), false},
        EndingCase{"hangupPiped", Way::hangup, Stdout::pipe, "xterm", killedBy(SIGHUP), false},
        EndingCase{"hangupUnderNohup", Way::hangupNohup, Stdout::terminal, "xterm", exitsWith(1),
                   false}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// Ctrl-Z: curses gives the terminal back before the program stops, and takes
// it again when the program is continued; the menu is drawn again at once,
// with the same option marked, and the run goes on as before.
TEST(FaultsSuspend, StopsInNormalModesAndResumesWithTheMenu) {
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

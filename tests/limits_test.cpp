// The limits pickone meets without crashing or hanging: terminals curses
// cannot use, screens smaller than the menu, resizes in the middle of a
// key, and arguments of strange content or great size.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"
#include "terminfo.h"

namespace {

using namespace expected;

// --- Terminals ---------------------------------------------------------------

// Without a description of the terminal, the machine's or one the program
// carries, pickone says so in one line of its own on stderr: the terminal
// TERM names and the two ways out, TERM set to one it knows (a portable
// build names those it carries, any other the machine's list) or the
// machine's descriptions installed. Nothing reaches the terminal.
struct UnknownCase {
    const char* name;
    std::string term;   // empty: TERM unset
    std::string named;  // how the line names the terminal; empty: no line expected
    // Stdin and stderr closed, stdout a pipe: the terminal fills stdin, and
    // the copy of stdout kept meanwhile must not fill stderr, where the
    // message would then go into the choice's pipe.
    bool stdoutPipedAlone = false;
    // The terminal's open file is non-blocking, as another program may
    // leave it.
    bool nonBlockingTerminal = false;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

// Whether `known` is "one that pickone carries (a, b, ...)" with at least
// one name, or the machine's own list.
bool namesKnownTerminals(const std::string& known) {
    const std::string carried = "one that pickone carries (";
    if (known.rfind(carried, 0) != 0 || known.back() != ')') {
        return known == "one that the machine describes (toe -a lists them)";
    }
    const std::string names = known.substr(carried.size(), known.size() - carried.size() - 1);
    return !names.empty() &&
           names.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-, ") == std::string::npos;
}

class LimitsUnknownTerminal : public testing::TestWithParam<UnknownCase> {};

TEST_P(LimitsUnknownTerminal, SaysWhichAndHowToFixIt) {
    const UnknownCase& c = GetParam();
    pty::Options options;
    options.term = c.term;
    options.stdinClosed = c.stdoutPipedAlone;
    options.stderrClosed = c.stdoutPipedAlone;
    options.stdoutToPipe = c.stdoutPipedAlone;
    options.nonBlockingTerminal = c.nonBlockingTerminal;
    pty::Session run(subject::fruit(), options);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    EXPECT_EQ(run.piped(), "") << run.describe();
    const std::string errors = run.errors();
    if (c.named.empty()) {
        EXPECT_EQ(errors, "") << run.describe();
    } else {
        const std::string head =
            "pickone: no description of the terminal " + c.named + "; set TERM to ";
        const std::string tail =
            ", or install the machine's terminal descriptions (Debian: ncurses-base, "
            "ncurses-term)\n";
        ASSERT_TRUE(errors.size() > head.size() + tail.size() && errors.rfind(head, 0) == 0 &&
                    errors.compare(errors.size() - tail.size(), tail.size(), tail) == 0)
            << run.describe();
        EXPECT_TRUE(namesKnownTerminals(
            errors.substr(head.size(), errors.size() - head.size() - tail.size())))
            << run.describe();
    }
    EXPECT_EQ(run.output(), "") << run.describe();
    if (c.nonBlockingTerminal) {
        const int flags = run.terminalFlags();
        EXPECT_TRUE(flags >= 0 && (flags & O_NONBLOCK) != 0)
            << "the terminal's open file is left blocking: flags " << flags;
    }
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitsUnknownTerminal,
    testing::Values(
        UnknownCase{"unknownType", "nosuch", "TERM=nosuch"},
        UnknownCase{"termUnset", "", "\"unknown\" (TERM is unset or empty)"},
        UnknownCase{"controlsShownNotObeyed", "no\033]2;x\007such",
                    "TERM=no" + form("^[") + "]2;x" + form("^G") + "such"},
        UnknownCase{"stdoutPipedAlone", "nosuch", "", true},
        // A terminal that another program left non-blocking is so again after the message.
        UnknownCase{"nonBlockingTerminal", "nosuch", "TERM=nosuch", false, true}),
    [](const testing::TestParamInfo<UnknownCase>& row) { return row.param.name; });

// A window larger than curses can hold (its sizes are 16-bit), or than it
// makes its screens for without taking seconds and gigabytes, is named in a
// message of its own, with the size curses would take: LINES and COLUMNS
// over the terminal's own. Nothing reaches the terminal. One just inside
// the bound is drawn in.
struct WindowCase {
    const char* name;
    unsigned short rows, columns;  // the terminal's own
    std::vector<ptyio::Setting> environment;
    std::string size;  // as the message gives it; empty: the menu is drawn
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class LimitsHugeWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(LimitsHugeWindow, IsNamedInAMessageOfItsOwn) {
    const WindowCase& c = GetParam();
    pty::Options options;
    options.rows = c.rows;
    options.columns = c.columns;
    options.environment = c.environment;
    pty::Session run(subject::fruit(), options);
    if (c.size.empty()) {
        ASSERT_TRUE(run.waitFor("cherry" + kLineEnd)) << run.describe();
        run.type(kEnter);
    }
    const pty::Ending end = run.finish();
    if (c.size.empty()) {
        EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
        EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "apple\r\n") << run.describe();
        return;
    }
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    EXPECT_EQ(run.errors(), "pickone: cannot draw in a window of " + c.size +
                                "; at most 32767 rows or columns, 1048576 cells in all\n");
    EXPECT_EQ(run.output(), "") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitsHugeWindow,
    testing::Values(
        WindowCase{"rowsPast16Bits", 32768, 80, {}, "32768 rows and 80 columns"},
        WindowCase{"columnsPast16Bits", 24, 40000, {}, "24 rows and 40000 columns"},
        WindowCase{"largestCursesHolds", 32767, 32767, {}, "32767 rows and 32767 columns"},
        WindowCase{"linesPast16Bits",
                   24,
                   80,
                   {{"LINES", "40000"}},
                   "40000 rows and 80 columns (LINES and COLUMNS count over the terminal's size)"},
        WindowCase{"columnsPastTheCells",
                   24,
                   80,
                   {{"COLUMNS", "0x10000"}},
                   "24 rows and 65536 columns (LINES and COLUMNS count over the terminal's size)"},
        // Not numbers curses takes: it ignores them.
        WindowCase{"valuesCursesIgnores", 24, 80, {{"COLUMNS", "40000x"}, {"LINES", "0"}}, ""},
        WindowCase{"justInside", 1024, 1024, {}, ""}),
    [](const testing::TestParamInfo<WindowCase>& row) { return row.param.name; });

// A menu taller or wider than the screen is drawn in full and the terminal
// scrolls; the keys still work on the whole list.
struct ScreenCase {
    const char* name;
    unsigned short rows, columns;
    int options;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class LimitsSmallScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(LimitsSmallScreen, DrawsTheWholeMenuAndKeysWork) {
    const ScreenCase& c = GetParam();
    pty::Options options;
    options.rows = c.rows;
    options.columns = c.columns;
    const std::vector<std::string> list = subject::numbered(c.options, "a rather long option ");
    pty::Session run(subject::command("Title", list), options);
    ASSERT_TRUE(run.waitFor(list.back() + kLineEnd)) << run.describe();
    run.type(kUp + kUp + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), list[list.size() - 2] + "\r\n")
        << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitsSmallScreen,
                         testing::Values(ScreenCase{"fiveRowsThirtyOptions", 5, 80, 30},
                                         ScreenCase{"oneByOne", 1, 1, 3},
                                         ScreenCase{"twoRowsTenColumns", 2, 10, 100}),
                         [](const testing::TestParamInfo<ScreenCase>& row) {
                             return row.param.name;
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

class LimitsResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(LimitsResize, CountsAsAKeyInTheSequence) {
    const ResizeCase& c = GetParam();
    pty::Session run(subject::fruit());
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(c.before);
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    run.resize(10, 40);
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    run.type(c.after);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), c.choice + "\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitsResize,
    testing::Values(ResizeCase{"beforeTheArrow", "", kDown + kEnter, "banana"},
                    ResizeCase{"afterEscape", "\033", "[B" + kEnter, "apple"},
                    ResizeCase{"afterEscapeBracket", "\033[", "B" + kEnter, "apple"},
                    ResizeCase{"afterTheArrow", kDown, kEnter, "banana"}),
    [](const testing::TestParamInfo<ResizeCase>& row) { return row.param.name; });

// Waiting for a key costs no processor time, also on a terminal whose open
// file another program left non-blocking, where every read finds nothing.
struct IdleCase {
    const char* name;
    bool nonBlocking;
    bool resizedFirst = false;  // the wait after a resize, which is noted and then cleared
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class LimitsIdle : public testing::TestWithParam<IdleCase> {};

TEST_P(LimitsIdle, WaitsWithoutUsingTheProcessor) {
    const IdleCase& c = GetParam();
    pty::Options options;
    options.nonBlockingTerminal = c.nonBlocking;
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    if (c.resizedFirst) {
        ASSERT_TRUE(run.waitForRead()) << run.describe();
        run.resize(30, 90);
        ASSERT_TRUE(run.waitForRead()) << run.describe();
    }
    const auto before = run.processorTime();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto used = run.processorTime() - before;
    // A loop that only tries again takes most of a core, or on a loaded
    // machine its share of one: far more than this.
    EXPECT_LT(used.count(), 100) << "ms of processor time over 2 s of waiting";
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "banana\r\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitsIdle,
                         testing::Values(IdleCase{"blockingTerminal", false},
                                         IdleCase{"nonBlockingTerminal", true},
                                         IdleCase{"afterAResize", false, true}),
                         [](const testing::TestParamInfo<IdleCase>& row) {
                             return row.param.name;
                         });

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

class LimitsStrangeText : public testing::TestWithParam<std::size_t> {};

TEST_P(LimitsStrangeText, ComesOutByteForByte) {
    const std::size_t chosen = GetParam();
    SCOPED_TRACE("\"" + pty::escape(kStrangeTexts[chosen]) + "\"");
    pty::Session run(subject::command(" ", kStrangeTexts));
    ASSERT_TRUE(run.waitFor(kStrangeTexts.back() + kLineEnd)) << run.describe();
    std::string keys;
    for (std::size_t down = 0; down < chosen; ++down) {
        keys += kDown;
    }
    run.type(keys + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), pty::asShown(kStrangeTexts[chosen] + "\n"))
        << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Options, LimitsStrangeText,
                         testing::Range(std::size_t{0}, kStrangeTexts.size()),
                         [](const testing::TestParamInfo<std::size_t>& row) {
                             return "option" + std::to_string(row.param);
                         });

// As many options as the system lets one command line hold, the same as
// lines from a pipe, a non-blocking pipe or a file, and one option near the
// largest single argument: the whole frame is drawn every time and the
// choice comes back whole. Prints the program's peak memory, taken once
// the frame after the move is drawn (Enter adds nothing to it).
struct HugeCase {
    const char* name;
    std::vector<std::string> (*options)();
    std::string move;  // the key typed before Enter
    std::size_t choice;
    // Else the options as lines of standard input, the title alone.
    enum class Given { asArguments, inAPipe, inANonBlockingPipe, inAFile };
    Given given = Given::asArguments;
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
    return subject::numbered(50000, std::string(static_cast<std::size_t>(each) - 5, '-'));
}

std::vector<std::string> oneOf100KB() { return {"small", subject::lettered(100000), "after"}; }

class LimitsHugeArguments : public testing::TestWithParam<HugeCase> {};

TEST_P(LimitsHugeArguments, ComeOutWhole) {
    const HugeCase& c = GetParam();
    const std::vector<std::string> options = c.options();
    ASSERT_GT(options.size(), c.choice);
    std::size_t bytes = 0;
    for (const std::string& option : options) {
        bytes += option.size() + 1;
    }
    pty::Options from;
    const bool piped = c.given != HugeCase::Given::asArguments;
    if (piped) {
        from.input.emplace();
        for (const std::string& option : options) {
            *from.input += option + "\n";
        }
        from.inputNonBlocking = c.given == HugeCase::Given::inANonBlockingPipe;
        from.inputInFile = c.given == HugeCase::Given::inAFile;
    }
    pty::Session run(subject::command("Big", piped ? std::vector<std::string>{} : options), from);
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
    const std::string result = terminfo::afterEnd(run.output(), "xterm");
    EXPECT_TRUE(result == options[c.choice] + "\r\n")
        << "got " << result.size() << " bytes: " << pty::escape(result.substr(0, 200));
    std::printf("%s: %zu bytes of options, %zu bytes of output, peak RSS %ld KiB\n", c.name, bytes,
                run.output().size(), peak);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitsHugeArguments,
    testing::Values(
        HugeCase{"fiftyThousandOptions", fiftyThousand, kUp, 49999},
        HugeCase{"fiftyThousandLinesFromAPipe", fiftyThousand, kUp, 49999,
                 HugeCase::Given::inAPipe},
        // A pipe found empty while its writer still writes is waited for until it has more.
        HugeCase{"fiftyThousandLinesFromANonBlockingPipe", fiftyThousand, kUp, 49999,
                 HugeCase::Given::inANonBlockingPipe},
        // A read, which a file fills whole, asks for no more room than the text has left.
        HugeCase{"fiftyThousandLinesFromAFile", fiftyThousand, kUp, 49999,
                 HugeCase::Given::inAFile},
        HugeCase{"oneOptionOf100KB", oneOf100KB, kDown, 1}),
    [](const testing::TestParamInfo<HugeCase>& row) { return row.param.name; });

}  // namespace

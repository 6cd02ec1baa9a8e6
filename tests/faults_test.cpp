// What pickone survives: every way a run can end gives the terminal back as
// it was, a terminal that goes away ends the run at once, and strange
// terminals, screens and arguments neither crash nor hang it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "pty_session.h"
#include "terminfo.h"

namespace {

const std::string kBinary = PICKONE_BINARY;
const std::vector<std::string> kFruit = {kBinary, "Fruit", "apple", "banana", "cherry"};
const std::string kDown = "\033[B";
const std::string kEnter = "\r";

using terminfo::after;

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
    const bool same = expected.signal != 0
                          ? !end.exited && !end.timedOut && end.signal == expected.signal
                          : end.exited && end.status == expected.status;
    if (same) {
        return testing::AssertionSuccess();
    }
    const pty::Ending wanted{expected.signal == 0, expected.status, expected.signal, false};
    return testing::AssertionFailure()
           << "expected to have " << pty::describe(wanted) << ", but it " << pty::describe(end);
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

class Endings : public testing::TestWithParam<EndingCase> {};

TEST_P(Endings, LeaveTheTerminalAsItWas) {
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
        case Way::interrupt: run.type("\x03"); break;
        case Way::quit: run.type("\x1c"); break;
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
        EXPECT_EQ(run.errors(), "pickone: input ended before a choice was made\n")
            << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Endings,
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
TEST(Suspend, StopsInNormalModesAndResumesWithTheMenu) {
    pty::Options options;
    options.jobControl = true;
    const termios before = pty::freshModes();
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(kDown);
    // The program is the shell's child here, so its reads cannot be watched.
    ASSERT_TRUE(run.waitFor("\033[1;34m\xE2\x9D\xAF banana")) << run.describe();
    ASSERT_FALSE(pty::sameModes(run.modes(), before)) << run.describe();

    const std::size_t typedAt = run.output().size();
    run.type("\x1a");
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
    const std::string frame =
        "\033[HFruit\n\r\033[0m  apple\033[0m\n"
        "\r\033[1;34m\xE2\x9D\xAF banana\033[0m\n"
        "\r\033[0m  cherry\033[0m\n";
    EXPECT_TRUE(run.waitFor(frame, repaintAt)) << "no frame after the resume\n" << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(end.exited && end.status == 0) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), "cherry\r\n") << run.describe();
}

// Without a usable terminal description curses refuses to start, says why
// on stderr and ends the program; the terminal is left untouched.
TEST(Terminals, UnknownTypeEndsWithCursesMessage) {
    struct Case {
        std::string term;  // empty: TERM unset
        std::string message;
    };
    for (const Case& c : {Case{"nosuch", "Error opening terminal: nosuch.\n"},
                          Case{"", "Error opening terminal: unknown.\n"}}) {
        SCOPED_TRACE("TERM=" + c.term);
        pty::Options options;
        options.term = c.term;
        pty::Session run(kFruit, options);
        const pty::Ending end = run.finish();
        EXPECT_TRUE(end.exited && end.status == 1) << run.describe();
        EXPECT_EQ(run.errors(), c.message) << run.describe();
        EXPECT_EQ(run.output(), "") << run.describe();
        EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << run.describe();
    }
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

// A menu taller or wider than the screen is drawn in full and the terminal
// scrolls; the keys still work on the whole list.
TEST(Terminals, ScreenSmallerThanTheMenu) {
    struct Case {
        unsigned short rows, columns;
        int options;
    };
    for (const Case& c : {Case{5, 80, 30}, Case{1, 1, 3}, Case{2, 10, 100}}) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        pty::Options options;
        options.rows = c.rows;
        options.columns = c.columns;
        const std::vector<std::string> list = numbered(c.options, "a rather long option ");
        pty::Session run(command("Title", list), options);
        ASSERT_TRUE(run.waitFor(list.back() + "\033[0m\n")) << run.describe();
        run.type("\033[A\033[A" + kEnter);
        const pty::Ending end = run.finish();
        EXPECT_TRUE(end.exited && end.status == 0) << run.describe();
        EXPECT_EQ(resultLine(run.output(), "xterm"), list[list.size() - 2] + "\r\n")
            << run.describe();
    }
}

// A resize reaches the program as a key of its own, whose low byte matches
// no key it knows: read between an ESC and the rest, it takes a place in the
// sequence, so the arrow it splits moves nothing, and its final byte is then
// an ordinary key.
TEST(Terminals, ResizeInTheMiddleOfAKey) {
    struct Case {
        const char* name;
        std::string before, after;  // typed before and after the resize
        std::string choice;
    };
    for (const Case& c : {Case{"beforeTheArrow", "", kDown + kEnter, "banana"},
                          Case{"afterEscape", "\033", "[B" + kEnter, "apple"},
                          Case{"afterEscapeBracket", "\033[", "B" + kEnter, "apple"},
                          Case{"afterTheArrow", kDown, kEnter, "banana"}}) {
        SCOPED_TRACE(c.name);
        pty::Session run(kFruit);
        ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
        run.type(c.before);
        ASSERT_TRUE(run.waitForRead()) << run.describe();
        run.resize(10, 40);
        ASSERT_TRUE(run.waitForRead()) << run.describe();
        run.type(c.after);
        const pty::Ending end = run.finish();
        EXPECT_TRUE(end.exited && end.status == 0) << run.describe();
        EXPECT_EQ(resultLine(run.output(), "xterm"), c.choice + "\r\n") << run.describe();
    }
}

// Texts are bytes: whatever an option holds comes back as it was given
// (through the terminal's output processing, which turns LF into CR LF).
TEST(Input, StrangeTextsComeOutByteForByte) {
    const std::vector<std::string> options = {"",
                                              "\x01\x02\x7f\x08",
                                              "\xff\xfe\xc3(\xe2\x9d",
                                              "\ttab",
                                              "\033[31mred\033[0m",
                                              "line\nfeed",
                                              "\r",
                                              "caf\xc3\xa9 \xf0\x9f\x8d\x92",
                                              " "};
    for (std::size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE("option " + std::to_string(i) + ": \"" + pty::escape(options[i]) + "\"");
        pty::Session run(command(" ", options));
        ASSERT_TRUE(run.waitFor(options.back() + "\033[0m\n")) << run.describe();
        std::string keys;
        for (std::size_t down = 0; down < i; ++down) {
            keys += kDown;
        }
        run.type(keys + kEnter);
        const pty::Ending end = run.finish();
        EXPECT_TRUE(end.exited && end.status == 0) << run.describe();
        EXPECT_EQ(resultLine(run.output(), "xterm"), onTerminal(options[i] + "\n"))
            << run.describe();
    }
}

// As many options as the system lets one command line hold, and one option
// near the largest single argument: the whole frame is drawn every time and
// the choice comes back whole. Prints the program's peak memory, taken once
// the frame after the move is drawn (Enter adds nothing to it).
TEST(Input, HugeArgumentsComeOutWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string move;  // the key typed before Enter
        std::size_t choice;
    };
    // 50,000 options filling about 90% of the room for arguments and the
    // environment, pointers included.
    const long room = sysconf(_SC_ARG_MAX);
    const long each = room * 9 / 10 / 50000 - static_cast<long>(sizeof(char*)) - 1;
    ASSERT_GE(each, 6) << "ARG_MAX is only " << room;
    std::string big(100000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    std::vector<Case> cases = {
        {"fiftyThousandOptions",
         numbered(50000, std::string(static_cast<std::size_t>(each) - 5, '-')), "\033[A", 49999},
        {"oneOptionOf100KB", {"small", big, "after"}, kDown, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t bytes = 0;
        for (const std::string& option : c.options) {
            bytes += option.size() + 1;
        }
        pty::Session run(command("Big", c.options));
        const std::string lastLine = c.options.back() + "\033[0m\n";
        ASSERT_TRUE(run.waitFor(lastLine)) << pty::describe(run.finish());
        const std::size_t firstFrame = run.output().size();
        run.type(c.move);
        ASSERT_TRUE(run.waitFor(lastLine, firstFrame)) << pty::describe(run.finish());
        ASSERT_TRUE(run.waitForRead()) << pty::describe(run.finish());
        const long peak = run.peakMemoryKiB();
        run.type(kEnter);
        const pty::Ending end = run.finish();
        EXPECT_TRUE(end.exited && end.status == 0)
            << pty::describe(end) << "\nstderr: " << run.errors();
        const std::string result = resultLine(run.output(), "xterm");
        EXPECT_TRUE(result == c.options[c.choice] + "\r\n")
            << "got " << result.size() << " bytes: " << pty::escape(result.substr(0, 200));
        std::printf("%s: %zu bytes of options, %zu bytes of output, peak RSS %ld KiB\n", c.name,
                    bytes, run.output().size(), peak);
    }
}

}  // namespace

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
    enter,        // Down, Enter
    interrupt,    // Ctrl-C typed: cbreak mode leaves the interrupt key on
    terminate,    // SIGTERM
    noInput,      // stdin is /dev/null: the first key read fails
    inputEnds,    // stdin is a pipe holding Down and no Enter
    hangup,       // the terminal goes away under the program
    hangupNohup,  // the same, with SIGHUP ignored: the key read fails instead
};

struct EndingCase {
    const char* name;
    Way way;
    std::string term;
    int status;     // the exit status expected; -1: killed by SIGHUP
    bool terminal;  // the terminal is still there to inspect afterwards
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class Endings : public testing::TestWithParam<EndingCase> {};

TEST_P(Endings, LeaveTheTerminalAsItWas) {
    const EndingCase& c = GetParam();
    pty::Options options;
    options.term = c.term;
    options.stdinFromDevNull = c.way == Way::noInput;
    if (c.way == Way::inputEnds) {
        options.input = kDown;
    }
    options.ignoreHangup = c.way == Way::hangupNohup;
    const termios before = pty::freshModes();
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    if (c.way != Way::noInput && c.way != Way::inputEnds) {
        // In the key read, with curses' modes in force.
        ASSERT_TRUE(run.waitForRead()) << run.describe();
        EXPECT_FALSE(pty::sameModes(run.modes(), before)) << pty::describe(run.modes());
    }
    switch (c.way) {
        case Way::enter: run.type(kDown + kEnter); break;
        case Way::interrupt: run.type("\x03"); break;
        case Way::terminate: run.signal(SIGTERM); break;
        case Way::hangup:
        case Way::hangupNohup: run.closeTerminal(); break;
        case Way::noInput:
        case Way::inputEnds: break;
    }
    const pty::Ending end = run.finish();
    ASSERT_FALSE(end.timedOut) << run.describe();
    if (c.status < 0) {
        EXPECT_TRUE(!end.exited && end.signal == SIGHUP) << run.describe();
    } else {
        EXPECT_TRUE(end.exited && end.status == c.status) << run.describe();
    }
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
    EXPECT_EQ(resultLine(out, c.term), c.way == Way::enter ? "banana\r\n" : "") << run.describe();
    if (c.way == Way::noInput || c.way == Way::inputEnds) {
        EXPECT_EQ(run.errors(), "pickone: input ended before a choice was made\n")
            << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Endings,
    testing::Values(EndingCase{"enter", Way::enter, "xterm", 0, true},
                    EndingCase{"interrupt", Way::interrupt, "xterm", 1, true},
                    EndingCase{"terminate", Way::terminate, "xterm", 1, true},
                    EndingCase{"noInput", Way::noInput, "xterm", 1, true},
                    EndingCase{"inputEnds", Way::inputEnds, "xterm", 1, true},
                    // A description without an alternate screen.
                    EndingCase{"enterOnLinuxConsole", Way::enter, "linux", 0, true},
                    EndingCase{"interruptOnLinuxConsole", Way::interrupt, "linux", 1, true},
                    EndingCase{"hangup", Way::hangup, "xterm", -1, false},
                    EndingCase{"hangupUnderNohup", Way::hangupNohup, "xterm", 1, false}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// Ctrl-Z: curses gives the terminal back before the program stops, and takes
// it again when the program is continued; the run then goes on as before.
TEST(Suspend, StopsInNormalModesAndResumesInMenuMode) {
    pty::Options options;
    options.jobControl = true;
    const termios before = pty::freshModes();
    pty::Session run(kFruit, options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    ASSERT_TRUE(run.waitUntil([&] { return !pty::sameModes(run.modes(), before); }))
        << run.describe();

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
    // Curses repaints its own screen, which is empty: the menu comes back
    // only with the next key's frame.
    ASSERT_TRUE(run.waitFor("\033[2J", atStop.size())) << run.describe();
    EXPECT_EQ(run.output().find("Fruit", atStop.size()), std::string::npos) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(end.exited && end.status == 0) << run.describe();
    EXPECT_EQ(resultLine(run.output(), "xterm"), "banana\r\n") << run.describe();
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

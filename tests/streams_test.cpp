// What the built program reads and writes, byte for byte, on a real
// pseudo-terminal: the command line, the bytes of each frame in order, the
// keys, where keys come from and where the menu and the choice go, and how
// text from outside is shown.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"
#include "terminfo.h"

namespace {

using namespace expected;

const std::string kBinary = subject::binary();
const std::vector<std::string> kThree = {"apple", "banana", "cherry"};

using pty::count;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What opening the terminal, to find it or to read the keys from it, left
// open while the menu is up, one line a descriptor; empty when nothing. A
// descriptor opened for the session stays only on the standard streams it
// was meant for: none beyond them shares an open file with one of them,
// and none beyond them is /dev/tty unless one of them is.
std::string strayDescriptors(pty::Session& run) {
    bool ttyOnAStream = false;
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        ttyOnAStream = ttyOnAStream || run.streamPath(stream) == "/dev/tty";
    }
    std::string stray;
    for (const pty::Descriptor& open : run.descriptors()) {
        if (open.copyOfAStream || (open.path == "/dev/tty" && !ttyOnAStream)) {
            stray += std::to_string(open.fd) + " -> " + open.path +
                     (open.copyOfAStream ? ", a copy of a standard stream\n" : "\n");
        }
    }
    return stray;
}

// --- The command line -------------------------------------------------------

struct NothingCase {
    const char* name;
    std::vector<std::string> args;
    bool stdoutToPipe;
    // Standard input: the terminal, unless a pipe holds this or it is closed.
    std::optional<std::string> input = std::nullopt;
    bool stdinClosed = false;
    bool stderrToTerminal = false;  // else a pipe of its own
    bool hinted = false;            // the line after "Nothing to do", on the terminal
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class StreamsNothingToDo : public testing::TestWithParam<NothingCase> {};

// Without a title and an option, on the command line or as a line of
// standard input: the message on standard output, status 255, and not one
// control sequence, since curses mode is never entered. A title alone at a
// terminal, with standard error on it too, gets one line there on how to
// give options; no other run does, and a pipe on standard error never.
TEST_P(StreamsNothingToDo, WritesOnlyTheMessage) {
    const NothingCase& c = GetParam();
    pty::Options options;
    options.stdoutToPipe = c.stdoutToPipe;
    options.input = c.input;
    options.stdinClosed = c.stdinClosed;
    options.stderrToTerminal = c.stderrToTerminal;
    pty::Session run(c.args, options);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 255)) << run.describe();
    const std::string hint = c.hinted ? pty::asShown(kNoOptions) : "";
    if (c.stdoutToPipe) {
        EXPECT_EQ(run.piped(), kNothingToDo) << run.describe();
        EXPECT_EQ(run.output(), hint) << run.describe();
    } else {
        EXPECT_EQ(run.output(), pty::asShown(kNothingToDo) + hint) << run.describe();
    }
    EXPECT_EQ(run.errors(), "") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsNothingToDo,
    testing::Values(
        NothingCase{"noArguments", {kBinary}, false},
        NothingCase{"noArgumentsOptionsPiped", {kBinary}, true, "apple\n"},
        NothingCase{"noArgumentsStderrOnTheTerminal", {kBinary}, false, std::nullopt, false, true},
        // stderr a pipe: no hint there.
        NothingCase{"aTitleAlone", {kBinary, "Fruit"}, false},
        NothingCase{"aTitleAloneStdoutRedirected", {kBinary, "Fruit"}, true},
        NothingCase{"aTitleAloneStdinClosed", {kBinary, "Fruit"}, false, std::nullopt, true},
        NothingCase{"aTitleAloneEmptyInput", {kBinary, "Fruit"}, true, ""},
        NothingCase{
            "aTitleAloneEmptyInputStderrOnTheTerminal", {kBinary, "Fruit"}, true, "", false, true},
        NothingCase{"aMistypedCommand", {kBinary, "--foo"}, true, std::nullopt, false, true, true},
        NothingCase{"aMistypedCommandAllOnTheTerminal",
                    {kBinary, "-v"},
                    false,
                    std::nullopt,
                    false,
                    true,
                    true}),
    [](const testing::TestParamInfo<NothingCase>& row) { return row.param.name; });

// --- What pickone says of itself ----------------------------------------------

// --help, -h and --version, alone: the answer on standard output, status 0,
// nothing else on the terminal, and standard input left unread.
struct AnswerCase {
    const char* name;
    std::string word;
    std::vector<std::string> holds;  // what the answer says, each in a line of its own
    bool stdoutToPipe;
    bool exactly = false;  // the answer is the one line in `holds`, and nothing else
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class StreamsAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(StreamsAnswers, OnStandardOutputAlone) {
    const AnswerCase& c = GetParam();
    pty::Options options;
    options.stdoutToPipe = c.stdoutToPipe;
    options.input = "apple\n";
    pty::Session run({kBinary, c.word}, options);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    const std::string answer = c.stdoutToPipe ? run.piped() : run.output();
    for (const std::string& line : c.holds) {
        EXPECT_NE(("\n" + answer).find("\n" + line), std::string::npos)
            << "no line starts with \"" << line << "\"\n"
            << run.describe();
    }
    if (c.exactly) {
        EXPECT_EQ(answer, c.holds.at(0)) << run.describe();
    }
    EXPECT_EQ(answer.find('\033'), std::string::npos) << run.describe();
    EXPECT_TRUE(endsWith(answer, "\n")) << run.describe();
    if (c.stdoutToPipe) {
        EXPECT_EQ(run.output(), "") << run.describe();
    }
    EXPECT_EQ(run.errors(), "") << run.describe();
    EXPECT_EQ(run.unreadInput(), "apple\n") << run.describe();
}

const std::vector<std::string> kUsage = {"Usage: pickone TITLE OPTION...",
                                         "       COMMAND | pickone TITLE",
                                         "  Enter",
                                         "  Ctrl-C",
                                         "  255",
                                         "  git branch",
                                         "The manual page, man pickone"};

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsAnswers,
    testing::Values(
        AnswerCase{"help", "--help", kUsage, true},
        AnswerCase{"helpOnTheTerminal", "--help", kUsage, false},
        AnswerCase{"h", "-h", kUsage, true},
        AnswerCase{"version", "--version", {"pickone " PICKONE_VERSION "\n"}, true, true},
        AnswerCase{
            "versionOnTheTerminal", "--version", {"pickone " PICKONE_VERSION "\r\n"}, false, true}),
    [](const testing::TestParamInfo<AnswerCase>& row) { return row.param.name; });

// With options after them, the same words are titles like any other.
class StreamsAnswerWords : public testing::TestWithParam<std::string> {};

TEST_P(StreamsAnswerWords, AreTitlesBeforeOptions) {
    const std::string& word = GetParam();
    pty::Options options;
    options.stdoutToPipe = true;
    pty::Session run({kBinary, word, "apple", "banana"}, options);
    ASSERT_TRUE(run.waitFor(word + "\n" + optionLines({"apple", "banana"}, 0))) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(run.piped(), "banana\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Words, StreamsAnswerWords, testing::Values("--help", "-h", "--version"),
                         [](const testing::TestParamInfo<std::string>& row) {
                             return row.index == 0 ? "help" : row.index == 1 ? "h" : "version";
                         });

// --- Frames -----------------------------------------------------------------

TEST(StreamsFrames, FruitDownEnterWritesFramesThenResultInOrder) {
    pty::Session run(subject::fruit());
    const std::string first = "Fruit\n" + optionLines(kThree, 0);
    ASSERT_TRUE(run.waitFor(first)) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    ASSERT_TRUE(pty::exitedWith(end, 0)) << run.describe();

    const std::string& out = run.output();
    const std::size_t firstAt = out.find(first);
    // The first frame's cursor home leaves with the second frame's title
    // line, and the second frame's with the flush before curses ends.
    const std::string second = kHome + "Fruit\n" + optionLines(kThree, 1) + kHome;
    const std::size_t secondAt = out.find(second, firstAt + first.size());
    ASSERT_NE(secondAt, std::string::npos) << run.describe();
    EXPECT_EQ(secondAt, firstAt + first.size()) << "bytes between frames\n" << run.describe();

    // Curses' start-up clear comes before the first frame, never after it.
    const auto clear = terminfo::capability("xterm", "clear");
    const auto leaveAlternate = terminfo::capability("xterm", "rmcup");
    ASSERT_TRUE(clear && leaveAlternate);
    EXPECT_EQ(out.find(*clear, firstAt), std::string::npos) << run.describe();
    // Curses restores the user's screen after the last cursor home, and the
    // result line comes last of all, in the terminal's normal modes.
    EXPECT_NE(out.find(*leaveAlternate, secondAt), std::string::npos) << run.describe();
    EXPECT_TRUE(endsWith(out, "banana\r\n")) << run.describe();
    EXPECT_EQ(count(out, kHome + "Fruit\n"), 1U) << run.describe();
}

TEST(StreamsFrames, EmptyTitleDrawsNoTitleLine) {
    pty::Session run({kBinary, "", "apple", "banana"});
    const std::string first = optionLines({"apple", "banana"}, 0);
    ASSERT_TRUE(run.waitFor(first)) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_NE(run.output().find(first + kHome + optionLines({"apple", "banana"}, 1) + kHome),
              std::string::npos)
        << run.describe();
}

// --- Keys -------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<std::string> options;
    std::string keys;  // typed at once once the first frame shows
    std::string choice;
    std::size_t frames;                   // frames drawn in all, the first one included
    std::vector<std::string> drawn = {};  // the options as drawn, if not as given
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class StreamsKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(StreamsKeys, GiveTheExpectedChoice) {
    const KeyCase& c = GetParam();
    std::vector<std::string> args = {kBinary, "Pick"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    pty::Session run(args);
    ASSERT_TRUE(run.waitFor(optionLines(c.drawn.empty() ? c.options : c.drawn, 0)))
        << run.describe();
    run.type(c.keys);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_TRUE(endsWith(run.output(), c.choice + "\r\n")) << run.describe();
    EXPECT_EQ(count(run.output(), "Pick\n"), c.frames) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsKeys,
    testing::Values(
        KeyCase{"enterAtOnce", kThree, kEnter, "apple", 1},
        KeyCase{"upFromFirstWrapsToLast", kThree, kUp + kEnter, "cherry", 2},
        KeyCase{"downFromLastWrapsToFirst", kThree, kDown + kDown + kDown + kEnter, "apple", 4},
        KeyCase{"downThenUp", kThree, kDown + kDown + kUp + kEnter, "banana", 4},
        KeyCase{"applicationModeArrows", kThree,
                kDownApplication + kDownApplication + kUpApplication + kEnter, "banana", 4},
        // The byte after ESC is never looked at; a line feed third ends the loop.
        KeyCase{"escapeAnyByteEnter", kThree, kDown + "\033x" + kEnter, "banana", 2},
        KeyCase{"escapeAnyByteOther", kThree, "\033xq" + kDown + kEnter, "banana", 3},
        // NUL is a key like any other, not "no key": here the byte after ESC.
        KeyCase{"escapeNulDown", kThree, std::string("\033\0B", 3) + kEnter, "banana", 2},
        // 0xFF is a key like any other, not the end of input.
        KeyCase{"byteFFRedraws", kThree, "\xff" + kDown + kEnter, "banana", 3},
        // U+00DB: its second byte, 9B, cut to seven bits would be ESC.
        KeyCase{"eightBitBytesRedraw", kThree, "\xc3\x9b" + kDown + kEnter, "banana", 4},
        KeyCase{"lettersRedrawOnly", kThree, "jk" + kEnter, "apple", 3},
        // Page Up's fourth byte is read on a pass of its own.
        KeyCase{"pageUpMovesNothing", kThree, kPageUp + kEnter, "apple", 3},
        KeyCase{"oneOptionNeverMoves", {"only"}, kUp + kDown + kDown + kEnter, "only", 4},
        KeyCase{"duplicatesBothListed", {"same", "same"}, kDown + kEnter, "same", 2},
        // The space at the end is drawn in reverse video, and chosen as it is.
        KeyCase{"spacesStayInOneOption",
                {"a b", " c "},
                kDown + kEnter,
                " c ",
                2,
                {"a b", " c" + expected::form(" ")}}),
    [](const testing::TestParamInfo<KeyCase>& row) { return row.param.name; });

// --- Where the keys come from -----------------------------------------------

// Only a real end of input ends the run: without a controlling terminal to
// read instead, the keys come from standard input, and here it has ended.
TEST(StreamsInput, EndOfInputEndsWithoutChoice) {
    pty::Options options;
    options.stdinFromDevNull = true;
    options.controllingTerminal = false;
    pty::Session run(subject::fruit(), options);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    // One pass drawn, no result line, and one line of explanation.
    EXPECT_EQ(count(run.output(), "Fruit\n"), 1U) << run.describe();
    EXPECT_EQ(run.output().find("apple\r\n"), std::string::npos) << run.describe();
    EXPECT_EQ(run.errors(), kInputEnded) << run.describe();
}

// With standard input redirected, the keys come from the person at the
// controlling terminal, and standard input is left unread for whoever reads
// it next (`ls | pickone ...`, `while read ...; do pickone ...; done <file`).
struct SourceCase {
    const char* name;
    std::optional<std::string> input;  // what a pipe on stdin holds; none: /dev/null
    bool stdoutToPipe;
    bool closed = false;  // stdin closed (`<&-`) instead of /dev/null
    // stdout closed too: the menu still shows, but the choice cannot be
    // written, and does not go to the terminal instead.
    bool stdoutClosed = false;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class StreamsKeySource : public testing::TestWithParam<SourceCase> {};

TEST_P(StreamsKeySource, IsTheTerminalNotStandardInput) {
    const SourceCase& c = GetParam();
    pty::Options options;
    options.input = c.input;
    options.stdinFromDevNull = !c.input && !c.closed;
    options.stdinClosed = c.closed;
    options.stdoutToPipe = c.stdoutToPipe;
    options.stdoutClosed = c.stdoutClosed;
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("Fruit\n" + optionLines(kThree, 0))) << run.describe();
    // Waiting for a key, not ended by what stdin holds.
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    // Nothing that was opened to find the terminal or to read it is left open.
    EXPECT_EQ(strayDescriptors(run), "") << "left open beside the standard streams";
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    if (c.stdoutClosed) {
        EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
        EXPECT_EQ(run.errors(), kCannotWrite + "Bad file descriptor\n") << run.describe();
        EXPECT_EQ(run.output().find("banana\r\n"), std::string::npos) << run.describe();
        return;
    }
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    if (c.stdoutToPipe) {
        EXPECT_EQ(run.piped(), "banana\n") << run.describe();
    } else {
        EXPECT_TRUE(endsWith(run.output(), "banana\r\n")) << run.describe();
    }
    if (c.input) {
        EXPECT_EQ(run.unreadInput(), *c.input) << run.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsKeySource,
    testing::Values(SourceCase{"pipeHoldingText", "a.log\nb.log\n", false},
                    SourceCase{"pipeHoldingEnter", std::string("\r\n"), false},
                    SourceCase{"devNull", std::nullopt, false},
                    SourceCase{"pipeAndStdoutRedirected", "a.log\nb.log\n", true},
                    SourceCase{"devNullAndStdoutRedirected", std::nullopt, true},
                    SourceCase{"closed", std::nullopt, false, true},
                    SourceCase{"closedAndStdoutClosed", std::nullopt, false, true, true}),
    [](const testing::TestParamInfo<SourceCase>& row) { return row.param.name; });

// --- Options from standard input -------------------------------------------
//
// A title alone takes its options from standard input when that is not a
// terminal: one a line, without its line feed, every other byte kept, all
// of it read before the menu is drawn. The keys come from the terminal.

struct LinesCase {
    const char* name;
    std::string input;
    std::string keys;    // typed once the menu shows, then Enter
    std::string choice;  // what standard output gets, before the line feed
    bool inFile = false;
    // No controlling terminal, as under setsid: the terminal is only on
    // standard error, and the menu and the keys go there.
    bool onlyOnStderr = false;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class StreamsOptionsFromInput : public testing::TestWithParam<LinesCase> {};

TEST_P(StreamsOptionsFromInput, AreItsLinesByteForByte) {
    const LinesCase& c = GetParam();
    pty::Options options;
    options.input = c.input;
    options.inputInFile = c.inFile;
    options.stdoutToPipe = true;
    options.controllingTerminal = !c.onlyOnStderr;
    options.stderrToTerminal = c.onlyOnStderr;
    pty::Session run({kBinary, "Lines"}, options);
    ASSERT_TRUE(run.waitFor("Lines\n" + kMarked)) << run.describe();
    run.type(c.keys + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(run.piped(), c.choice + "\n") << run.describe();
    EXPECT_EQ(run.errors(), "") << run.describe();
    EXPECT_EQ(run.unreadInput(), "") << run.describe();
}

// A space, a byte that is not UTF-8, a carriage return before the line
// feed, and a last line without one.
const std::string kMixedLines = "a b\n\xff\nCR\r\nlast";

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsOptionsFromInput,
    testing::Values(LinesCase{"pipe", kMixedLines, kDown + kDown, "CR\r"},
                    LinesCase{"file", kMixedLines, kDown + kDown, "CR\r", true},
                    LinesCase{"terminalOnlyOnStderr", kMixedLines, kDown + kDown, "CR\r", false,
                              true},
                    LinesCase{"spaceKept", kMixedLines, "", "a b"},
                    LinesCase{"invalidByteKept", kMixedLines, kDown, "\xff"},
                    LinesCase{"lastLineWithoutLineFeed", kMixedLines, kUp, "last"},
                    // Up from the first reaches the last: no empty option after it.
                    LinesCase{"finalLineFeedEndsTheLastLine", "one\ntwo\n", kUp, "two"},
                    LinesCase{"emptyLineIsAnOption", "one\n\nthree\n", kDown, ""},
                    LinesCase{"lineFeedAloneIsOneEmptyOption", "\n", kDown, ""},
                    LinesCase{"nulKept", std::string("x\0y\nz\n", 6), "", std::string("x\0y", 3)}),
    [](const testing::TestParamInfo<LinesCase>& row) { return row.param.name; });

// Options that cannot be read, no terminal to give the keys (pipes all
// round, as `ssh host` without -t gives them), or no descriptor left to put
// the terminal in place: status 1, one line on standard error, and nothing
// drawn anywhere.
struct LinesFailureCase {
    const char* name;
    std::optional<std::string> input;      // a pipe holding it
    std::optional<std::string> stdinFile;  // else standard input opened from here
    bool controllingTerminal;
    std::string errors;
    int descriptorLimit = 0;  // `ulimit -n`; 0: as the caller's
};

void PrintTo(const LinesFailureCase& c, std::ostream* os) { *os << c.name; }

class StreamsOptionsFromInputFail : public testing::TestWithParam<LinesFailureCase> {};

TEST_P(StreamsOptionsFromInputFail, WithOneLineAndNothingDrawn) {
    const LinesFailureCase& c = GetParam();
    pty::Options options;
    options.input = c.input;
    options.stdinFile = c.stdinFile;
    options.controllingTerminal = c.controllingTerminal;
    options.descriptorLimit = c.descriptorLimit;
    options.stdoutToPipe = true;
    pty::Session run({kBinary, "Lines"}, options);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    EXPECT_EQ(run.errors(), c.errors) << run.describe();
    EXPECT_EQ(run.piped(), "") << run.describe();
    EXPECT_EQ(run.output(), "") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsOptionsFromInputFail,
    testing::Values(LinesFailureCase{"readFails", std::nullopt, "/", true,
                                     kCannotReadOptions + "Is a directory\n"},
                    LinesFailureCase{"noTerminalAnywhere", "apple\nbanana\n", std::nullopt, false,
                                     kNoTerminalForKeys},
                    // `ulimit -n 5`: no room to keep stdout aside, and so nothing drawn.
                    LinesFailureCase{"fiveDescriptors", "apple\nbanana\n", std::nullopt, true,
                                     kCannotUseTerminal + "Too many open files\n", 5}),
    [](const testing::TestParamInfo<LinesFailureCase>& row) { return row.param.name; });

// A writer that is slow to finish, as in `(sleep 1; echo a; sleep 1; echo
// b) | pickone T`. Once the reading has taken a moment (200 ms), the
// terminal says so on one line, drawn again only as the count of lines
// moves, with the echo off meanwhile; the wait costs no processor time, also
// on a non-blocking pipe, where every read finds nothing until the writer
// writes. The line is erased before the first frame, the terminal's modes
// come back, and standard output gets the choice alone.
struct SlowCase {
    const char* name;
    bool nonBlocking;
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class StreamsSlowWriter : public testing::TestWithParam<SlowCase> {};

TEST_P(StreamsSlowWriter, SaysItIsReadingWithoutUsingTheProcessor) {
    const SlowCase& c = GetParam();
    pty::Options options;
    options.input = "apple\n";
    options.inputHeld = true;
    options.inputNonBlocking = c.nonBlocking;
    options.stdoutToPipe = true;
    const auto started = std::chrono::steady_clock::now();
    pty::Session run({kBinary, "Slow"}, options);
    ASSERT_TRUE(run.waitFor(readingLine("1 line"))) << run.describe();
    // The program counts the moment from later than the test does, so this
    // holds however loaded the machine.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200))
        << "the line came before the moment was over";
    EXPECT_EQ(run.output().find(kReadingStart), 0U) << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::withoutEcho(pty::freshModes())))
        << pty::describe(run.modes());

    const auto before = run.processorTime();
    // Whatever it draws meanwhile is collected: nothing, as nothing changes.
    run.waitUntil([] { return false; }, std::chrono::seconds(2));
    const auto used = run.processorTime() - before;
    // A loop that only tries again takes most of a core, or on a loaded
    // machine its share of one: far more than this.
    EXPECT_LT(used.count(), 100) << "ms of processor time over 2 s of waiting";
    EXPECT_EQ(run.output(), readingLine("1 line")) << run.describe();

    run.feedInput("banana\ncherry");
    ASSERT_TRUE(run.waitFor(readingLine("2 lines"))) << run.describe();
    run.closeInput();
    const std::string first = "Slow\n" + optionLines(kThree, 0);
    ASSERT_TRUE(run.waitFor(first)) << run.describe();
    const std::string& out = run.output();
    const std::size_t erased = out.find(kReadingErased);
    ASSERT_NE(erased, std::string::npos) << run.describe();
    EXPECT_LT(out.rfind(kReadingStart), erased) << run.describe();
    EXPECT_LT(erased, out.find(first)) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(run.piped(), "banana\n") << run.describe();
    EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << pty::describe(run.modes());
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamsSlowWriter,
                         testing::Values(SlowCase{"blockingPipe", false},
                                         SlowCase{"nonBlockingPipe", true}),
                         [](const testing::TestParamInfo<SlowCase>& row) {
                             return row.param.name;
                         });

// --- Standard output redirected ---------------------------------------------
//
// As in `choice=$(pickone ...)`: the menu runs on the controlling terminal
// and standard output receives the choice alone.

pty::Options pipedStdout() {
    pty::Options options;
    options.stdoutToPipe = true;
    return options;
}

TEST(StreamsRedirected, MenuOnTerminalChoiceOnStdout) {
    pty::Session run(subject::fruit(), pipedStdout());
    const std::string first = "Fruit\n" + optionLines(kThree, 0);
    ASSERT_TRUE(run.waitFor(first)) << run.describe();
    run.type(kDown + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_EQ(run.piped(), "banana\n") << run.describe();
    // The frames, cursor homes included, went to the terminal in their order.
    const std::string frames = first + kHome + "Fruit\n" + optionLines(kThree, 1) + kHome;
    EXPECT_NE(run.output().find(frames), std::string::npos) << run.describe();
    EXPECT_EQ(run.output().find("banana\r\n"), std::string::npos) << run.describe();
}

// Wherever the choice goes, the menu goes to a terminal: the controlling
// one, else the one on stdin, else the one on stderr. Only with no terminal
// at all does it share the choice's pipe. Where a terminal is there but no
// descriptor is left to put it in place, nothing is drawn anywhere.
enum class MenuOn { terminal, pipe, nowhere };

struct MenuCase {
    const char* name;
    bool controllingTerminal;
    std::optional<std::string> keysInPipe;  // stdin a pipe holding the keys
    bool stderrToTerminal;
    int descriptorLimit;
    MenuOn menu;
    std::string errors;
    bool stdinClosed = false;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class StreamsMenuWithStdoutPiped : public testing::TestWithParam<MenuCase> {};

TEST_P(StreamsMenuWithStdoutPiped, NeverGoesIntoTheChoice) {
    const MenuCase& c = GetParam();
    pty::Options options = pipedStdout();
    options.controllingTerminal = c.controllingTerminal;
    options.input = c.keysInPipe;
    options.stderrToTerminal = c.stderrToTerminal;
    options.descriptorLimit = c.descriptorLimit;
    options.stdinClosed = c.stdinClosed;
    pty::Session run(subject::fruit(), options);
    const std::string first = "Fruit\n" + optionLines(kThree, 0);
    const std::string frames = first + kHome + "Fruit\n" + optionLines(kThree, 1) + kHome;
    if (c.menu == MenuOn::terminal) {
        ASSERT_TRUE(run.waitFor(first)) << run.describe();
        if (!c.keysInPipe) {
            run.type(kDown + kEnter);
        }
    }
    const pty::Ending end = run.finish();
    if (c.menu == MenuOn::nowhere) {
        EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
        EXPECT_EQ(run.output(), "") << run.describe();
        EXPECT_EQ(run.piped(), "") << run.describe();
        EXPECT_EQ(run.errors(), c.errors) << run.describe();
        EXPECT_TRUE(pty::sameModes(run.modes(), pty::freshModes())) << run.describe();
        return;
    }
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    if (c.menu == MenuOn::terminal) {
        EXPECT_EQ(run.piped(), "banana\n") << run.describe();
        EXPECT_NE(run.output().find(frames), std::string::npos) << run.describe();
    } else {
        EXPECT_NE(run.piped().find(frames), std::string::npos) << run.describe();
        EXPECT_TRUE(endsWith(run.piped(), "banana\n")) << run.describe();
    }
    EXPECT_EQ(run.errors(), c.errors) << run.describe();
}

// Keys in a pipe: Down, and a line feed, as a script would give Enter.
const std::string kDownEnterInPipe = kDown + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsMenuWithStdoutPiped,
    testing::Values(
        // As under setsid, or in a root without /dev: stdin is still the terminal.
        MenuCase{"noControllingTerminal", false, std::nullopt, false, 0, MenuOn::terminal, ""},
        MenuCase{"noControllingTerminalStdinPiped", false, kDownEnterInPipe, true, 0,
                 MenuOn::terminal, ""},
        MenuCase{"pipesAllRound", false, kDownEnterInPipe, false, 0, MenuOn::pipe, ""},
        // `ulimit -n 5`: room for the terminal and the copy of stdout.
        MenuCase{"fiveDescriptors", true, std::nullopt, false, 5, MenuOn::terminal, ""},
        MenuCase{"fourDescriptors", true, std::nullopt, false, 4, MenuOn::nowhere,
                 kCannotUseTerminal + "Too many open files\n"},
        // The terminal fills the closed stdin, and the copy of stdout takes
        // the last descriptor: none is left for curses to read the
        // terminal's description, which it would report as an unknown one.
        MenuCase{"fourDescriptorsStdinClosed", true, std::nullopt, false, 4, MenuOn::nowhere,
                 kCannotUseTerminal + "Too many open files\n", true}),
    [](const testing::TestParamInfo<MenuCase>& row) { return row.param.name; });

// One terminal for the menu and the keys, with a second one on a standard
// stream: the menu's terminal (stdout's, else stdin's, the controlling one,
// stderr's, where it can be written to) is the one curses puts into
// character mode, so the keys are read from it, through a descriptor that
// can be read; the other terminal gets nothing and keeps its modes.
struct OneTerminalCase {
    const char* name;
    std::vector<int> otherOn;  // the standard streams that hold the second terminal
    bool stdoutToPipe;
    bool controllingTerminal;
    pty::Options::Access stdinAccess;
    bool onOther;  // the menu and the keys on the second terminal
};

void PrintTo(const OneTerminalCase& c, std::ostream* os) { *os << c.name; }

class StreamsOneTerminal : public testing::TestWithParam<OneTerminalCase> {};

TEST_P(StreamsOneTerminal, ShowsTheMenuAndReadsTheKeysOnIt) {
    const OneTerminalCase& c = GetParam();
    pty::Options options;
    options.otherTerminalOn = c.otherOn;
    options.stdoutToPipe = c.stdoutToPipe;
    options.controllingTerminal = c.controllingTerminal;
    options.stderrToTerminal = !c.controllingTerminal;
    options.stdinAccess = c.stdinAccess;
    const termios fresh = pty::freshModes();
    pty::Session run(subject::fruit(), options);
    const auto menu = [&]() -> const std::string& {
        return c.onOther ? run.otherOutput() : run.output();
    };
    const std::string first = "Fruit\n" + optionLines(kThree, 0);
    ASSERT_TRUE(run.waitUntil([&] { return menu().find(first) != std::string::npos; }))
        << run.describe() << "second terminal: " << pty::escape(run.otherOutput());
    ASSERT_TRUE(run.waitForRead()) << run.describe();
    // Nothing that was opened to find the terminal or to read it is left open.
    EXPECT_EQ(strayDescriptors(run), "") << "left open beside the standard streams";
    if (c.onOther) {
        run.typeOther(kDown + kEnter);
    } else {
        run.type(kDown + kEnter);
    }
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0))
        << run.describe() << "second terminal: " << pty::escape(run.otherOutput());
    if (c.stdoutToPipe) {
        EXPECT_EQ(run.piped(), "banana\n") << run.describe();
    } else {
        EXPECT_EQ(terminfo::afterEnd(menu(), "xterm"), "banana\r\n") << pty::escape(menu());
    }
    EXPECT_TRUE(pty::sameModes(run.modes(), fresh)) << pty::describe(run.modes());
    if (!c.otherOn.empty()) {
        EXPECT_EQ(c.onOther ? run.output() : run.otherOutput(), "")
            << "the terminal without the menu";
        EXPECT_TRUE(pty::sameModes(run.otherModes(), fresh)) << pty::describe(run.otherModes());
    }
}

using Access = pty::Options::Access;

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamsOneTerminal,
    testing::Values(
        OneTerminalCase{"stdinOnAnother", {STDIN_FILENO}, false, true, Access::asIs, false},
        OneTerminalCase{"stdoutOnAnother", {STDOUT_FILENO}, false, true, Access::asIs, true},
        // Stdin's terminal comes before the controlling one.
        OneTerminalCase{
            "stdinOnAnotherStdoutPiped", {STDIN_FILENO}, true, true, Access::asIs, true},
        // And before stderr's.
        OneTerminalCase{
            "stderrOnAnotherStdoutPiped", {STDERR_FILENO}, true, false, Access::asIs, false},
        // `0>/dev/tty`: the keys from a descriptor that can be read.
        OneTerminalCase{"stdinWriteOnly", {}, false, true, Access::writeOnly, false},
        // And with stdout piped, the menu on that write-only stdin: the keys
        // from the terminal opened again for reading.
        OneTerminalCase{"stdinWriteOnlyStdoutPiped", {}, true, true, Access::writeOnly, false},
        // `0</dev/tty`: no menu there; stderr's, and the keys from stdin.
        OneTerminalCase{"stdinReadOnlyStdoutPiped", {}, true, false, Access::readOnly, false}),
    [](const testing::TestParamInfo<OneTerminalCase>& row) { return row.param.name; });

// `2>&-`: opening the terminal must not fill the closed stderr, where the
// program's message would then reach the terminal.
TEST(StreamsRedirected, ClosedStderrStaysClosed) {
    pty::Options options;
    options.stdoutFile = "/dev/full";
    options.stderrClosed = true;
    pty::Session run(subject::fruit(), options);
    ASSERT_TRUE(run.waitFor("cherry")) << run.describe();
    run.type(kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
    EXPECT_EQ(run.output().find(kCannotWrite), std::string::npos) << run.describe();
}

// --- Text from outside --------------------------------------------------------
//
// Titles and options come from file names and command output: the terminal
// shows what they hold and never obeys it, and the choice is still the
// bytes given.

struct HostileCase {
    const char* name;
    std::string text;
    std::string shownAs;
};

// Every shown form is in reverse video, which no text can bring.
const std::vector<HostileCase> kHostile = {
    {"forgesTheLineAbove", "zz\033[1A\033[2K\r  fake-option",
     "zz" + form("^[") + "[1A" + form("^[") + "[2K" + form("^M") + "  fake-option"},
    {"retitlesTheWindow", "\033]2;PWNED\a", form("^[") + "]2;PWNED" + form("^G")},
    {"clearsTheScreen", "\033[2J", form("^[") + "[2J"},
    {"holdsALineFeed", "line\nfeed", "line" + form("^J") + "feed"},
    {"holdsACsiControl",
     "\xc2\x9b"
     "2J",
     form("<U+009B>") + "2J"},
    {"holdsARawCsiByte",
     "\x9b"
     "2J",
     form("M-^[") + "2J"},
    {"isColoured", "\033[31mred\033[0m", form("^[") + "[31mred" + form("^[") + "[0m"},
    {"hidesAfterAConceal", "keep\033[8m and delete", "keep" + form("^[") + "[8m and delete"},
    {"holdsAnInvisibleCharacter",
     "a\xe2\x80\x8b"
     "b",
     "a" + form("<U+200B>") + "b"},
};

// The title, whose forms end with its line: its reverse video never reaches
// the first option.
const std::string kHostileTitle = "Files \033]0;x\a\n\033[7m";
const std::string kHostileTitleShown = "Files " + form("^[") + "]0;x" + form("^G^J^[") + "[7m\n";

class StreamsHostileText : public testing::TestWithParam<std::size_t> {};

TEST_P(StreamsHostileText, IsShownAndChosenExactly) {
    const std::size_t chosen = GetParam();
    SCOPED_TRACE(kHostile[chosen].name);
    std::vector<std::string> args = {kBinary, kHostileTitle};
    std::vector<std::string> shown;
    for (const HostileCase& c : kHostile) {
        args.push_back(c.text);
        shown.push_back(c.shownAs);
    }
    pty::Session run(args, pipedStdout());
    const std::string first = kHostileTitleShown + optionLines(shown, 0);
    ASSERT_TRUE(run.waitFor(first)) << run.describe();
    std::string keys;
    for (std::size_t down = 0; down < chosen; ++down) {
        keys += kDown;
    }
    run.type(keys + kEnter);
    const pty::Ending end = run.finish();
    EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
    EXPECT_NE(run.output().find(kHostileTitleShown + optionLines(shown, static_cast<int>(chosen)) +
                                kHome),
              std::string::npos)
        << run.describe();
    EXPECT_EQ(run.piped(), kHostile[chosen].text + "\n") << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Options, StreamsHostileText,
                         testing::Range(std::size_t{0}, kHostile.size()),
                         [](const testing::TestParamInfo<std::size_t>& row) {
                             return std::string(kHostile[row.param].name);
                         });

}  // namespace

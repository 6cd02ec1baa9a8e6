// wrap(), shown() and printOptions() on their own, without a terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "expected.h"
#include "menu.h"

namespace {

struct WrapCase {
    const char* name;
    int position, low, high;
    int expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class MenuWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(MenuWrap, BringsThePositionBackIntoRange) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(wrap(c.position, c.low, c.high), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuWrap,
    testing::Values(WrapCase{"first", 0, 0, 3, 0}, WrapCase{"inside", 1, 0, 3, 1},
                    WrapCase{"last", 2, 0, 3, 2}, WrapCase{"oneBelowGivesLast", -1, 0, 3, 2},
                    WrapCase{"oneAboveGivesFirst", 3, 0, 3, 0},
                    // Not reduced modulo the range: any distance goes to the far end.
                    WrapCase{"farBelow", -5, 0, 3, 2}, WrapCase{"farAbove", 7, 0, 3, 0},
                    WrapCase{"intMin", INT32_MIN, 0, 3, 2}, WrapCase{"intMax", INT32_MAX, 0, 3, 0},
                    WrapCase{"oneOptionStays", 0, 0, 1, 0}, WrapCase{"oneOptionUp", -1, 0, 1, 0},
                    WrapCase{"oneOptionDown", 1, 0, 1, 0}, WrapCase{"emptyRangeAtLow", 0, 0, 0, 0},
                    WrapCase{"emptyRangeBelow", -1, 0, 0, -1}),
    [](const testing::TestParamInfo<WrapCase>& row) { return row.param.name; });

// Runs printOptions with file descriptor 1 pointed at a temporary file and
// returns exactly the bytes that reached it.
std::string captureOptions(const std::vector<std::string>& options, int selected) {
    std::FILE* sink = std::tmpfile();
    EXPECT_NE(sink, nullptr);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    printOptions(options, selected);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string bytes;
    std::rewind(sink);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) {
        bytes.append(buffer, n);
    }
    std::fclose(sink);
    return bytes;
}

using expected::kMarked;
using expected::kPlain;
const std::string& kEnd = expected::kLineEnd;

struct DrawCase {
    const char* name;
    std::vector<std::string> options;
    int selected;
    std::string expected;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class MenuPrintOptions : public testing::TestWithParam<DrawCase> {};

TEST_P(MenuPrintOptions, WritesExactBytes) {
    const DrawCase& c = GetParam();
    EXPECT_EQ(testing::PrintToString(captureOptions(c.options, c.selected)),
              testing::PrintToString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuPrintOptions,
    testing::Values(
        DrawCase{"middleSelected",
                 {"apple", "banana", "cherry"},
                 1,
                 kPlain + "apple" + kEnd + kMarked + "banana" + kEnd + kPlain + "cherry" + kEnd},
        DrawCase{"firstSelected",
                 {"apple", "banana"},
                 0,
                 kMarked + "apple" + kEnd + kPlain + "banana" + kEnd},
        DrawCase{
            "indexBelowMarksNothing", {"a", "b"}, -1, kPlain + "a" + kEnd + kPlain + "b" + kEnd},
        DrawCase{
            "indexPastEndMarksNothing", {"a", "b"}, 2, kPlain + "a" + kEnd + kPlain + "b" + kEnd},
        DrawCase{"emptyListWritesNothing", {}, 0, ""},
        DrawCase{"emptyText", {"", "x"}, 0, kMarked + kEnd + kPlain + "x" + kEnd},
        // Texts pass through untouched: escape sequences, control bytes, bytes
        // that are not UTF-8, and no cut at the terminal's width.
        DrawCase{"controlSequencesVerbatim",
                 {"\033[2J\033[31mred\a", "tab\there"},
                 1,
                 kPlain + "\033[2J\033[31mred\a" + kEnd + kMarked + "tab\there" + kEnd},
        DrawCase{"invalidUtf8Verbatim",
                 {"\xff\xfe\xC3(", std::string("nul\0byte", 8)},
                 0,
                 kMarked + "\xff\xfe\xC3(" + kEnd + kPlain + std::string("nul\0byte", 8) + kEnd},
        DrawCase{
            "longTextNotCut", {std::string(300, 'w')}, 0, kMarked + std::string(300, 'w') + kEnd}),
    [](const testing::TestParamInfo<DrawCase>& row) { return row.param.name; });

// A stream buffer that keeps what each flush carried, one entry a flush.
class FlushRecorder : public std::stringbuf {
  public:
    std::vector<std::string> flushes;

  protected:
    int sync() override {
        flushes.push_back(str());
        str("");
        return 0;
    }
};

// Each option line leaves on its own flush, right after its line feed, so
// that a terminal shows each line as soon as it is written, whatever
// buffering the stream has.
TEST(MenuPrintOptions, FlushesEachLineOnItsOwn) {
    FlushRecorder recorder;
    std::streambuf* const saved = std::cout.rdbuf(&recorder);
    printOptions({"apple", "banana", "cherry"}, 1);
    std::cout.rdbuf(saved);
    EXPECT_EQ(recorder.str(), "") << "written after the last flush";
    const std::vector<std::string> lines = {kPlain + "apple" + kEnd, kMarked + "banana" + kEnd,
                                            kPlain + "cherry" + kEnd};
    EXPECT_EQ(testing::PrintToString(recorder.flushes), testing::PrintToString(lines));
}

// What the terminal is shown of a text from outside: every control in caret
// notation, so that nothing in it moves the cursor, clears, retitles or
// rings; SGR colours and every other byte as they are.
struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class MenuShown : public testing::TestWithParam<ShownCase> {};

TEST_P(MenuShown, ShowsControlsInCaretNotation) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(testing::PrintToString(shown(c.text)), testing::PrintToString(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuShown,
    testing::Values(
        ShownCase{"plainAsItIs", "apple pie", "apple pie"}, ShownCase{"empty", "", ""},
        ShownCase{"everyC0AndDelete", std::string("\0\x01\a\b\t\n\r\x1a\x1b\x1c\x1f\x7f", 12),
                  "^@^A^G^H^I^J^M^Z^[^\\^_^?"},
        ShownCase{"forgedLine", "zz\033[1A\033[2K\r  fake", "zz^[[1A^[[2K^M  fake"},
        ShownCase{"windowTitle", "\033]2;PWNED\a", "^[]2;PWNED^G"},
        // The C1 controls in UTF-8, CSI among them; their neighbours stay.
        ShownCase{"c1Controls",
                  "\xc2\x80\xc2\x85\xc2\x9b"
                  "2J\xc2\x9f",
                  "M-^@M-^EM-^[2JM-^_"},
        ShownCase{"nextToC1", "\xc2\xa0\xc3\xa9\xe2\x9d\xaf", "\xc2\xa0\xc3\xa9\xe2\x9d\xaf"},
        ShownCase{"leadByteAtTheEnd", "a\xc2", "a\xc2"},
        ShownCase{"invalidUtf8", "\xff\xfe\x9b(", "\xff\xfe\x9b("},
        // Colours pass, as less -R lets them; nothing else that starts alike.
        ShownCase{"sgrKept", "\033[31mred\033[0m \033[1;34mb\033[m",
                  "\033[31mred\033[0m \033[1;34mb\033[m"},
        ShownCase{"otherCsi", "\033[2J\033[?25l\033[5;5H", "^[[2J^[[?25l^[[5;5H"},
        ShownCase{"sgrWithColons", "\033[38:5:1m", "^[[38:5:1m"},
        ShownCase{"sgrUnfinished", "\033[31", "^[[31"}, ShownCase{"escapeAlone", "\033", "^["},
        ShownCase{"escapeThenSgr", "\033\033[1m", "^[\033[1m"}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

}  // namespace

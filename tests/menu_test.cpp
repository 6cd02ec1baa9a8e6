// wrap() and printOptions() on their own, without a terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pickone.h"

namespace {

struct WrapCase {
    const char* name;
    int position, low, high;
    int expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BringsThePositionBackIntoRange) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(wrap(c.position, c.low, c.high), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    testing::Values(WrapCase{"first", 0, 0, 3, 0}, WrapCase{"inside", 1, 0, 3, 1},
                    WrapCase{"last", 2, 0, 3, 2}, WrapCase{"oneBelowGivesLast", -1, 0, 3, 2},
                    WrapCase{"oneAboveGivesFirst", 3, 0, 3, 0},
                    // Not reduced modulo the range: any distance goes to the far end.
                    WrapCase{"farBelow", -5, 0, 3, 2}, WrapCase{"farAbove", 7, 0, 3, 0},
                    WrapCase{"intMin", INT32_MIN, 0, 3, 2}, WrapCase{"intMax", INT32_MAX, 0, 3, 0},
                    WrapCase{"oneOptionStays", 0, 0, 1, 0}, WrapCase{"oneOptionUp", -1, 0, 1, 0},
                    WrapCase{"oneOptionDown", 1, 0, 1, 0}, WrapCase{"emptyRangeAtLow", 0, 0, 0, 0},
                    WrapCase{"emptyRangeBelow", -1, 0, 0, -1}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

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

const std::string kMarked = "\r\033[1;34m\xE2\x9D\xAF ";
const std::string kPlain = "\r\033[0m  ";
const std::string kEnd = "\033[0m\n";

struct DrawCase {
    const char* name;
    std::vector<std::string> options;
    int selected;
    std::string expected;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class PrintOptionsTest : public testing::TestWithParam<DrawCase> {};

TEST_P(PrintOptionsTest, WritesExactBytes) {
    const DrawCase& c = GetParam();
    EXPECT_EQ(testing::PrintToString(captureOptions(c.options, c.selected)),
              testing::PrintToString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintOptionsTest,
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
    [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

}  // namespace

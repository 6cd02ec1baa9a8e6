// The driver's readers of its counting tools' output, against files those
// tools wrote (testdata/), and the number formats of its report. A reader
// that misses a row, or a format that drops a digit or a sign, puts a wrong
// figure into the report while every run goes as expected.
//
// testdata/callgrind.out is the start and the end of what
// `valgrind --tool=callgrind --collect-systime=no` wrote for /bin/true;
// testdata/strace-c.txt is what `strace -f -c -o FILE` wrote for a shell
// that ran a failing `cat`, so that some rows have errors and some do not.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "counts.h"
#include "format.h"
#include "report.h"

namespace driver {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(DRIVER_TESTDATA) + "/" + name);
    EXPECT_TRUE(file) << "cannot read " << DRIVER_TESTDATA << "/" << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<Count> read(Tool tool, const std::string& text) {
    std::istringstream out(text);
    return tool == Tool::instructions ? readInstructions(out) : readSystemCalls(out);
}

TEST(DriverReadInstructions, TakesTheSummaryLine) {
    const std::optional<Count> count = read(Tool::instructions, fixture("callgrind.out"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->total, 133740);
    EXPECT_TRUE(count->kinds.empty());
}

TEST(DriverReadSystemCalls, TakesEveryRowBetweenTheRules) {
    const std::optional<Count> count = read(Tool::systemCalls, fixture("strace-c.txt"));
    ASSERT_TRUE(count);
    // The table's own total row says 190 calls of 32 kinds.
    EXPECT_EQ(count->total, 190);
    EXPECT_EQ(count->kinds.size(), 32U);
    EXPECT_EQ(count->kinds.count("total"), 0U);
    struct Row {
        const char* kind;
        double calls;
    };
    // Rows with errors (six fields) and without (five), the first and the last.
    for (const Row row : {Row{"wait4", 2}, Row{"openat", 37}, Row{"access", 2}, Row{"execve", 2},
                          Row{"mmap", 29}, Row{"futex", 1}}) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(count->kinds.at(row.kind), row.calls);
    }
}

// Output that holds no count: the run was cut short before the tool wrote
// it, or the tool wrote nothing. Taking it for a count of 0 would report a
// picker that costs nothing.
struct NoCount {
    const char* what;
    Tool tool;
    std::string text;
};

void PrintTo(const NoCount& c, std::ostream* os) { *os << c.what; }

std::string upTo(const std::string& text, const std::string& where, int nth = 1) {
    std::size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i) {
        at = text.find(where, at == std::string::npos ? 0 : at + 1);
    }
    return text.substr(0, at);
}

class DriverNoCount : public ::testing::TestWithParam<NoCount> {};

TEST_P(DriverNoCount, IsNone) {
    const NoCount& c = GetParam();
    EXPECT_FALSE(read(c.tool, c.text));
}

INSTANTIATE_TEST_SUITE_P(CutShort, DriverNoCount,
                         ::testing::Values(NoCount{"callgrindWithoutSummary", Tool::instructions,
                                                   upTo(fixture("callgrind.out"), "summary:")},
                                           NoCount{"callgrindEmpty", Tool::instructions, ""},
                                           NoCount{"straceWithoutClosingRule", Tool::systemCalls,
                                                   upTo(fixture("strace-c.txt"), "------", 2)},
                                           NoCount{"straceHeadingAlone", Tool::systemCalls,
                                                   upTo(fixture("strace-c.txt"), "------")},
                                           NoCount{"straceEmpty", Tool::systemCalls, ""}),
                         [](const ::testing::TestParamInfo<NoCount>& row) {
                             return row.param.what;
                         });

TEST(DriverFormats, Numbers) {
    struct Case {
        std::string made, expected;
    };
    for (const Case& c : {
             Case{fixed(2.5, 2), "2.50"},
             Case{fixed(1.0 / 3, 3), "0.333"},
             Case{grouped(0), "0"},
             Case{grouped(999), "999"},
             Case{grouped(1000), "1,000"},
             Case{grouped(1234567.4), "1,234,567"},
             Case{grouped(999999.6), "1,000,000"},  // rounding adds a group
             Case{grouped(-1500), "-1,500"},
             Case{grouped(-0.4), "0"},  // no "-0"
             Case{callNumber(1338), "1,338"},
             Case{callNumber(27), "27"},
             Case{callNumber(26.999), "27"},
             Case{callNumber(9.1), "9.1"},
             Case{callNumber(0.02), "0.02"},
             Case{callNumber(-1.5), "-1.5"},
         }) {
        EXPECT_EQ(c.made, c.expected);
    }
}

TEST(DriverFormats, SystemCalls) {
    const std::optional<Count> count = read(Tool::systemCalls, fixture("strace-c.txt"));
    ASSERT_TRUE(count);
    // The four kinds that count most, ties in the order of their names, then the rest.
    EXPECT_EQ(systemCallsText(*count),
              "190 (37 openat, 32 newfstatat, 29 mmap, 24 close, 68 other)");

    Count perKey;  // a key's cost: a difference over 50 keys, fractions and all
    perKey.total = 1.04;
    perKey.kinds = {{"write", 1}, {"poll", 0.02}, {"read", 0.02}};
    EXPECT_EQ(systemCallsText(perKey), "1.04 (1 write, 0.02 poll, 0.02 read)");

    Count kept;
    kept.total = 27;
    kept.kinds = {{"read", 3}, {"write", 24}};
    Count other = kept;
    other.kinds = {{"poll", 1}, {"read", 2}, {"write", 24}};
    EXPECT_EQ(kindsApart(other, kept), " (+1 poll, -1 read)");
    EXPECT_EQ(kindsApart(kept, kept), "");
}

}  // namespace
}  // namespace driver

// wrap(), shown() and printOptions() on their own, without a terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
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

// What the terminal is shown of a text from outside: printable ASCII and
// valid UTF-8 as they are; every control, every byte outside valid UTF-8
// and every format character that draws nothing in a form of its own, in
// reverse video.
using expected::form;

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class MenuShown : public testing::TestWithParam<ShownCase> {};

TEST_P(MenuShown, ShowsWhatCouldHideOrCommandInAFormOfItsOwn) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(testing::PrintToString(shown(c.text)), testing::PrintToString(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MenuShown,
    testing::Values(
        ShownCase{"plainAsItIs", " apple ~pie", " apple ~pie"}, ShownCase{"empty", "", ""},
        // Side by side, forms share one run of reverse video.
        ShownCase{"everyC0AndDelete",
                  std::string("\0\x01\a\b\t\n\r\x1a\x1b\x1c\x1d\x1e\x1f\x7f", 14),
                  form("^@^A^G^H^I^J^M^Z^[^\\^]^^^_^?")},
        ShownCase{"forgedLine", "zz\033[1A\033[2K\r  fake",
                  "zz" + form("^[") + "[1A" + form("^[") + "[2K" + form("^M") + "  fake"},
        ShownCase{"windowTitle", "\033]2;PWNED\a", form("^[") + "]2;PWNED" + form("^G")},
        // Colours too: one could hide text, cancel the mark or forge it.
        ShownCase{"sgr", "\033[8mhid\033[0m", form("^[") + "[8mhid" + form("^[") + "[0m"},
        ShownCase{"reverseVideoTyped", "\033[7m^[\033[27m",
                  form("^[") + "[7m^[" + form("^[") + "[27m"},
        ShownCase{"escapeAtTheEnd", "a\033", "a" + form("^[")},
        ShownCase{"caretTyped", "^[[2J ^? M-^[ <U+200B>", "^[[2J ^? M-^[ <U+200B>"},
        // The C1 controls in UTF-8 by their code point, which a stray byte
        // of the same value, in cat -v's form, cannot look like.
        ShownCase{"c1Controls",
                  "\xc2\x80\xc2\x85\xc2\x9b"
                  "2J\xc2\x9f",
                  form("<U+0080><U+0085><U+009B>") + "2J" + form("<U+009F>")},
        ShownCase{"rawC1Bytes",
                  "\x80\x9b"
                  "2J\x9f",
                  form("M-^@M-^[") + "2J" + form("M-^_")},
        ShownCase{"nextToC1", "\xc2\x7f\xc2\xa0\xc3\xa9\xe2\x9d\xaf",
                  form("M-B^?") + "\xc2\xa0\xc3\xa9\xe2\x9d\xaf"}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

// Each byte that is not part of valid UTF-8 on its own, as cat -v shows that
// byte, and the valid sequences at the edge of each kind kept.
INSTANTIATE_TEST_SUITE_P(
    InvalidUtf8, MenuShown,
    testing::Values(
        ShownCase{"strayContinuations",
                  "a\x80"
                  "b\xbf",
                  "a" + form("M-^@") + "b" + form("M-?")},
        ShownCase{"leadsNoSequenceHas", "\xc0\xc1\xf5\xf8\xfe\xff", form("M-@M-AM-uM-xM-~M-^?")},
        ShownCase{"overlong",
                  "\xc0\xaf|\xc1\xbf|\xe0\x80\xaf|\xe0\x9f\xbf|\xf0\x80\x80\xaf|\xf0\x8f\xbf\xbf",
                  form("M-@M-/") + "|" + form("M-AM-?") + "|" + form("M-`M-^@M-/") + "|" +
                      form("M-`M-^_M-?") + "|" + form("M-pM-^@M-^@M-/") + "|" +
                      form("M-pM-^OM-?M-?")},
        ShownCase{"shortestOfEachLengthKept", "\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80",
                  form("<U+0080>") + "\xe0\xa0\x80\xf0\x90\x80\x80"},
        ShownCase{"surrogates", "\xed\xa0\x80|\xed\xbf\xbf",
                  form("M-mM- M-^@") + "|" + form("M-mM-?M-?")},
        ShownCase{"besideTheSurrogatesKept", "\xed\x9f\xbf\xee\x80\x80",
                  "\xed\x9f\xbf\xee\x80\x80"},
        ShownCase{"aboveU10FFFF", "\xf4\x90\x80\x80", form("M-tM-^PM-^@M-^@")},
        ShownCase{"u10FFFFKept", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        ShownCase{"cutShortAtTheEnd", "a\xc3|\xe2\x9d|\xf0\x9f\x8d",
                  "a" + form("M-C") + "|" + form("M-bM-^]") + "|" + form("M-pM-^_M-^M")},
        ShownCase{"cutShortByText", "\xe2\x9d(\xf0\x9f\xc3\xa9",
                  form("M-bM-^]") + "(" + form("M-pM-^_") + "\xc3\xa9"},
        // The space of a byte's form is reverse video; a typed one is not.
        ShownCase{"formEndingInASpace", "\xa0 M- ", form("M- ") + " M- "}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

// Format characters that draw nothing, or reorder the text around them, by
// their code point, each range at both ends; their neighbours, the joiners,
// variation selectors and combining marks of real text kept.
INSTANTIATE_TEST_SUITE_P(
    FormatCharacters, MenuShown,
    testing::Values(
        ShownCase{"softHyphenAndArabicLetterMark",
                  "a\xc2\xad"
                  "b\xd8\x9c"
                  "c",
                  "a" + form("<U+00AD>") + "b" + form("<U+061C>") + "c"},
        ShownCase{"zeroWidthAndBidiMarks", "\xe2\x80\x8b|\xe2\x80\x8e\xe2\x80\x8f",
                  form("<U+200B>") + "|" + form("<U+200E><U+200F>")},
        ShownCase{"bidiEmbeddingsAndOverrides", "\xe2\x80\xaa|\xe2\x80\xae",
                  form("<U+202A>") + "|" + form("<U+202E>")},
        ShownCase{"wordJoinerToInvisiblePlus", "\xe2\x81\xa0|\xe2\x81\xa4",
                  form("<U+2060>") + "|" + form("<U+2064>")},
        ShownCase{"bidiIsolates", "\xe2\x81\xa6|\xe2\x81\xa9",
                  form("<U+2066>") + "|" + form("<U+2069>")},
        ShownCase{"byteOrderMark", "\xef\xbb\xbfx", form("<U+FEFF>") + "x"},
        ShownCase{"tags", "\xf3\xa0\x80\x80|\xf3\xa0\x81\xbf",
                  form("<U+E0000>") + "|" + form("<U+E007F>")},
        ShownCase{"neighboursKept",
                  "\xc2\xac\xc2\xae\xd8\x9b\xd8\x9d\xe2\x80\x8a\xe2\x80\x8c\xe2\x80\x8d"
                  "\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xa5\xe2\x81\xaa"
                  "\xef\xbb\xbe\xef\xbc\x80\xf3\xa0\x82\x80",
                  "\xc2\xac\xc2\xae\xd8\x9b\xd8\x9d\xe2\x80\x8a\xe2\x80\x8c\xe2\x80\x8d"
                  "\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xa5\xe2\x81\xaa"
                  "\xef\xbb\xbe\xef\xbc\x80\xf3\xa0\x82\x80"},
        // A family (man ZWJ woman ZWJ girl), a red heart with its emoji
        // variation selector, an accent on e, a Devanagari conjunct with its
        // virama, Persian with a zero width non-joiner.
        ShownCase{"emojiWithJoinersAndSelector",
                  "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
                  " \xe2\x9d\xa4\xef\xb8\x8f",
                  "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
                  " \xe2\x9d\xa4\xef\xb8\x8f"},
        ShownCase{"combiningMarks", "e\xcc\x81 \xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7",
                  "e\xcc\x81 \xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7"},
        ShownCase{"zeroWidthNonJoiner",
                  "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x85",
                  "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x85"}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

// Plain text is found eight bytes at a time: one byte to be shown, at any
// place in a text of any length around a word's, is found there.
TEST(MenuShown, FindsAFormAtEveryPlace) {
    const std::pair<char, std::string> kinds[] = {{'\x1f', form("^_")},
                                                  {'\x7f', form("^?")},
                                                  {'\x00', form("^@")},
                                                  {'\x80', form("M-^@")},
                                                  {'\xff', form("M-^?")}};
    for (std::size_t size = 1; size <= 25; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const auto& [byte, shownAs] : kinds) {
                std::string text(size, '~');
                text[at] = byte;
                text[0] = at == 0 ? byte : ' ';
                const std::string expected = (at == 0 ? "" : " " + std::string(at - 1, '~')) +
                                             shownAs + std::string(size - at - 1, '~');
                SCOPED_TRACE(testing::PrintToString(text));
                EXPECT_EQ(testing::PrintToString(shown(text)), testing::PrintToString(expected));
            }
        }
        EXPECT_EQ(shown(std::string(size, ' ')), std::string(size, ' '));
        EXPECT_EQ(shown(std::string(size, '~')), std::string(size, '~'));
    }
}

// --- Any text ------------------------------------------------------------
//
// shown() on random texts, built from pieces that come near its forms and
// their edges, random bytes and random code points. The shown form must be
// valid UTF-8, hold no control and no hidden format character but in its
// own reverse-video forms, and read back, from what the screen shows, as
// the text and as nothing else: then no two texts are shown alike.

// UTF-8's well-formed sequences, as the Unicode standard tables them: the
// first byte, then the range of the second; any further byte is 80 to BF.
struct Sequence {
    unsigned char firstLow, firstHigh, secondLow, secondHigh;
    std::size_t length;
};
constexpr Sequence kWellFormed[] = {
    {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4}};

// The code points of `bytes`, or nothing if it is not well-formed UTF-8.
std::optional<std::vector<char32_t>> codePoints(const std::string& bytes) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
        const Sequence* found = nullptr;
        for (const Sequence& sequence : kWellFormed) {
            if (byte(0) >= sequence.firstLow && byte(0) <= sequence.firstHigh) {
                found = &sequence;
            }
        }
        if (found == nullptr || bytes.size() - at < found->length) {
            return std::nullopt;
        }
        char32_t point = found->length == 1 ? byte(0) : byte(0) & (0x7FU >> found->length);
        for (std::size_t i = 1; i < found->length; ++i) {
            const unsigned char low = i == 1 ? found->secondLow : 0x80;
            const unsigned char high = i == 1 ? found->secondHigh : 0xBF;
            if (byte(i) < low || byte(i) > high) {
                return std::nullopt;
            }
            point = point << 6U | (byte(i) & 0x3FU);
        }
        points.push_back(point);
        at += found->length;
    }
    return points;
}

std::string utf8(char32_t point) {
    std::string bytes;
    if (point < 0x80) {
        bytes += static_cast<char>(point);
    } else if (point < 0x800) {
        bytes += static_cast<char>(0xC0 | point >> 6);
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes += static_cast<char>(0xE0 | point >> 12);
        bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | point >> 18);
        bytes += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    }
    return bytes;
}

// What no text may put on the screen as it is: controls, and the format
// characters that draw nothing or reorder the text.
bool mustNotShow(char32_t point) {
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x00, 0x1F},     {0x7F, 0x9F},     {0xAD, 0xAD},      {0x61C, 0x61C},
        {0x200B, 0x200B}, {0x200E, 0x200F}, {0x202A, 0x202E},  {0x2060, 0x2064},
        {0x2066, 0x2069}, {0xFEFF, 0xFEFF}, {0xE0000, 0xE007F}};
    for (const auto& [low, high] : ranges) {
        if (point >= low && point <= high) {
            return true;
        }
    }
    return false;
}

// The screen as a shown form leaves it: its bytes, each with whether it is
// in reverse video. Nothing but the forms' own escapes may be in it.
struct Seen {
    std::string bytes;
    std::vector<bool> reversed;
};

std::optional<Seen> see(const std::string& shownForm) {
    Seen seen;
    bool reversed = false;
    for (std::size_t at = 0; at < shownForm.size();) {
        if (shownForm.compare(at, expected::kFormStart.size(), expected::kFormStart) == 0) {
            reversed = true;
            at += expected::kFormStart.size();
        } else if (shownForm.compare(at, expected::kFormEnd.size(), expected::kFormEnd) == 0) {
            reversed = false;
            at += expected::kFormEnd.size();
        } else {
            seen.bytes += shownForm[at++];
            seen.reversed.push_back(reversed);
        }
    }
    if (reversed) {
        return std::nullopt;  // reverse video left on past the text
    }
    return seen;
}

// The value of the character after ^ in caret notation, or -1.
int caret(char c) {
    if (c == '?') {
        return 0x7F;
    }
    return c >= '@' && c <= '_' ? c - '@' : -1;
}

// Every text that one run of reverse video could be read as, a form at a
// time (^X, M-^X, M-X, <U+hex>), two at most: `readings[at]` for the run
// from `at` on, filled from the end.
std::vector<std::string> readForms(const std::string& run) {
    std::vector<std::vector<std::string>> readings(run.size() + 1);
    readings[run.size()] = {""};
    for (std::size_t at = run.size(); at-- > 0;) {
        auto add = [&](std::size_t length, const std::string& bytes) {
            for (const std::string& rest : readings[at + length]) {
                if (readings[at].size() < 2) {
                    readings[at].push_back(bytes + rest);
                }
            }
        };
        const std::string_view tail = std::string_view(run).substr(at);
        if (tail.size() >= 2 && tail[0] == '^' && caret(tail[1]) >= 0) {
            add(2, std::string(1, static_cast<char>(caret(tail[1]))));
        }
        if (tail.size() >= 4 && tail.substr(0, 3) == "M-^" && caret(tail[3]) >= 0) {
            add(4, std::string(1, static_cast<char>(0x80 | caret(tail[3]))));
        }
        if (tail.size() >= 3 && tail.substr(0, 2) == "M-" && tail[2] >= ' ' && tail[2] <= '~') {
            add(3, std::string(1, static_cast<char>(0x80 | tail[2])));
        }
        const std::size_t close = tail.find('>');
        if (tail.substr(0, 3) == "<U+" && close != std::string_view::npos && close > 3) {
            const std::string digits(tail.substr(3, close - 3));
            if (digits.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
                digits.size() <= 6) {
                add(close + 1, utf8(static_cast<char32_t>(std::stoul(digits, nullptr, 16))));
            }
        }
    }
    return readings[0];
}

// Every text the screen could be read as (two at most): a run of plain
// text is itself, a run of reverse video is read as forms.
std::vector<std::string> readBack(const Seen& seen) {
    std::vector<std::string> texts = {""};
    for (std::size_t at = 0; at < seen.bytes.size();) {
        std::size_t end = at;
        while (end < seen.bytes.size() && seen.reversed[end] == seen.reversed[at]) {
            ++end;
        }
        const std::string run = seen.bytes.substr(at, end - at);
        const std::vector<std::string> parts =
            seen.reversed[at] ? readForms(run) : std::vector<std::string>{run};
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            for (const std::string& part : parts) {
                if (longer.size() < 2) {
                    longer.push_back(text + part);
                }
            }
        }
        texts = longer;
        at = end;
    }
    return texts;
}

testing::AssertionResult showsApart(const std::string& text) {
    const std::string shownForm = shown(text);
    const auto failure = [&](const char* what) {
        return testing::AssertionFailure() << what << ": " << testing::PrintToString(text)
                                           << " shown as " << testing::PrintToString(shownForm);
    };
    const std::optional<Seen> seen = see(shownForm);
    if (!seen) {
        return failure("reverse video left on");
    }
    const std::optional<std::vector<char32_t>> points = codePoints(seen->bytes);
    if (!points || !codePoints(shownForm)) {
        return failure("not UTF-8");
    }
    for (const char32_t point : *points) {
        if (mustNotShow(point)) {
            return failure("a control or hidden character passes");
        }
    }
    const std::vector<std::string> readings = readBack(*seen);
    if (readings != std::vector<std::string>{text}) {
        return failure("does not read back as the text alone");
    }
    return testing::AssertionSuccess();
}

TEST(MenuShownRandom, ShowsEveryTextVisiblyAndApart) {
    const std::vector<std::string> pieces = {"a",
                                             "~",
                                             " ",
                                             "^",
                                             "[",
                                             "?",
                                             "@",
                                             "_",
                                             "M",
                                             "-",
                                             "M-",
                                             "M-^",
                                             "<",
                                             "U+",
                                             ">",
                                             "0",
                                             "9B",
                                             "^[",
                                             "M-^[",
                                             "M- ",
                                             "<U+009B>",
                                             "<U+200B",
                                             "\033",
                                             "\033[7m",
                                             "\033[27m",
                                             "\033[0m",
                                             "\033[1;34m",
                                             std::string(1, '\0'),
                                             "\r",
                                             "\n",
                                             "\t",
                                             "\x7f",
                                             "\x9b",
                                             "\x80",
                                             "\xa0",
                                             "\xbf",
                                             "\xc0",
                                             "\xc1",
                                             "\xc2",
                                             "\xc3",
                                             "\xdf",
                                             "\xe0",
                                             "\xe2",
                                             "\xe2\x9d",
                                             "\xed",
                                             "\xf0",
                                             "\xf0\x9f",
                                             "\xf0\x9f\x8d",
                                             "\xf4",
                                             "\xf4\x90",
                                             "\xf5",
                                             "\xfe",
                                             "\xff",
                                             "\xc2\x9b",
                                             "\xc2\xa0",
                                             "\xc2\xad",
                                             "\xc3\xa9",
                                             "\xcc\x81",
                                             "\xe2\x80\x8b",
                                             "\xe2\x80\x8c",
                                             "\xe2\x80\x8d",
                                             "\xe2\x80\xae",
                                             "\xe2\x81\xa6",
                                             "\xef\xb8\x8f",
                                             "\xef\xbb\xbf",
                                             "\xe2\x9d\xaf",
                                             "\xf3\xa0\x80\x81",
                                             "\xf0\x9f\x8d\x92",
                                             "\xed\xa0\x80",
                                             "\xe0\x80\xaf",
                                             "\xf4\x90\x80\x80",
                                             "\xf4\x8f\xbf\xbf"};
    std::mt19937 random(20260427);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        for (std::size_t n = below(14); n > 0; --n) {
            switch (below(4)) {
                case 0: text += static_cast<char>(below(256)); break;
                case 1:  // any code point, surrogates among them, encoded alike
                    text += utf8(static_cast<char32_t>(below(0x110000)));
                    break;
                default: text += pieces[below(pieces.size())];
            }
        }
        ASSERT_TRUE(showsApart(text));
    }
}

}  // namespace

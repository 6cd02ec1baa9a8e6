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
#include "utf8.h"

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
// valid UTF-8 as they are; every control, every byte outside valid UTF-8,
// every character that is invisible or blank, the mark's glyph, and
// trailing spaces in a form of its own, in reverse video.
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
        ShownCase{"nextToC1", "\xc2\x7f\xc2\xa1\xc3\xa9", form("M-B^?") + "\xc2\xa1\xc3\xa9"}),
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
        // U+D7FB, the last character before them, and U+E000, of private use.
        ShownCase{"besideTheSurrogatesKept", "\xed\x9f\xbb\xee\x80\x80",
                  "\xed\x9f\xbb\xee\x80\x80"},
        ShownCase{"aboveU10FFFF", "\xf4\x90\x80\x80", form("M-tM-^PM-^@M-^@")},
        // The last of private use; U+10FFFF, a noncharacter, by its code point.
        ShownCase{"lastCodePoints", "\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbf",
                  "\xf4\x8f\xbf\xbd" + form("<U+10FFFF>")},
        ShownCase{"cutShortAtTheEnd", "a\xc3|\xe2\x9d|\xf0\x9f\x8d",
                  "a" + form("M-C") + "|" + form("M-bM-^]") + "|" + form("M-pM-^_M-^M")},
        ShownCase{"cutShortByText", "\xe2\x9d(\xf0\x9f\xc3\xa9",
                  form("M-bM-^]") + "(" + form("M-pM-^_") + "\xc3\xa9"},
        // The space of a byte's form is reverse video; a typed one is not,
        // but at the end of the text.
        ShownCase{"formEndingInASpace", "\xa0 M- ", form("M- ") + " M-" + form(" ")}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

// Characters next to those shown by code point, all drawn as they are.
const std::string kNeighbours = utf8(0xAC) + utf8(0xAE) + utf8(0x61B) + utf8(0x61D) + utf8(0x2010) +
                                utf8(0x2027) + utf8(0x2030) + utf8(0x205E) + utf8(0x2070) +
                                utf8(0xFEFC) + utf8(0xFF01);

// Format characters that draw nothing, or reorder the text around them, by
// their code point, each range at both ends; their neighbours, the joiners,
// variation selectors and combining marks of real text kept.
INSTANTIATE_TEST_SUITE_P(
    FormatCharacters, MenuShown,
    testing::Values(ShownCase{"softHyphenAndArabicLetterMark",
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
                    ShownCase{"neighboursKept", kNeighbours, kNeighbours},
                    // A family (man ZWJ woman ZWJ girl), a red heart with its emoji
                    // variation selector, an accent on e, a Devanagari conjunct with its
                    // virama, Persian with a zero width non-joiner.
                    ShownCase{
                        "emojiWithJoinersAndSelector",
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

// What draws nothing, or nothing but a blank, by its code point: whatever
// the Unicode Character Database calls ignorable by default, a control, a
// format character, a separator or unassigned, each space but U+0020, and
// the blank Braille pattern.
std::string between(char32_t point) { return "x" + utf8(point) + "y"; }
std::string formBetween(const std::string& forms) { return "x" + form(forms) + "y"; }

INSTANTIATE_TEST_SUITE_P(
    Invisible, MenuShown,
    testing::Values(ShownCase{"lineAndParagraphSeparators", utf8(0x2028) + utf8(0x2029),
                              form("<U+2028><U+2029>")},
                    ShownCase{"unassignedIgnorable", between(0x2065), formBetween("<U+2065>")},
                    ShownCase{"unassigned", between(0x378) + utf8(0xE0080),
                              formBetween("<U+0378>") + form("<U+E0080>")},
                    ShownCase{"mongolianVowelSeparator", between(0x180E), formBetween("<U+180E>")},
                    ShownCase{"deprecatedFormatCharacters", utf8(0x206A) + "|" + utf8(0x206F),
                              form("<U+206A>") + "|" + form("<U+206F>")},
                    ShownCase{"interlinearAnnotation", utf8(0xFFF9) + "|" + utf8(0xFFFB),
                              form("<U+FFF9>") + "|" + form("<U+FFFB>")},
                    ShownCase{"musicalFormatting", utf8(0x1D173) + "|" + utf8(0x1D17A),
                              form("<U+1D173>") + "|" + form("<U+1D17A>")},
                    ShownCase{"syriacAbbreviationMark", between(0x70F), formBetween("<U+070F>")},
                    ShownCase{"khmerInherentVowels", between(0x17B4) + utf8(0x17B5),
                              formBetween("<U+17B4>") + form("<U+17B5>")},
                    ShownCase{"combiningGraphemeJoiner", between(0x34F), formBetween("<U+034F>")},
                    ShownCase{"arabicNumberSigns", utf8(0x600) + "1|" + utf8(0x605) + "2",
                              form("<U+0600>") + "1|" + form("<U+0605>") + "2"},
                    ShownCase{"noncharacters",
                              utf8(0xFDD0) + "|" + utf8(0xFDEF) + "|" + utf8(0xFFFE),
                              form("<U+FDD0>") + "|" + form("<U+FDEF>") + "|" + form("<U+FFFE>")}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Blanks, MenuShown,
    testing::Values(ShownCase{"noBreakSpace", between(0xA0), formBetween("<U+00A0>")},
                    ShownCase{"ogham", between(0x1680), formBetween("<U+1680>")},
                    ShownCase{"enQuadToHairSpace", between(0x2000) + utf8(0x200A),
                              formBetween("<U+2000>") + form("<U+200A>")},
                    ShownCase{"narrowAndMathematical", between(0x202F) + utf8(0x205F),
                              formBetween("<U+202F>") + form("<U+205F>")},
                    ShownCase{"ideographicSpace", between(0x3000), formBetween("<U+3000>")},
                    ShownCase{"braillePatternBlank", between(0x2800) + utf8(0x2801),
                              formBetween("<U+2800>") + utf8(0x2801)},
                    ShownCase{"hangulFillers",
                              utf8(0x115F) + utf8(0x1160) + "|" + utf8(0x3164) + utf8(0xFFA0),
                              form("<U+115F><U+1160>") + "|" + form("<U+3164><U+FFA0>")}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

// Joiners and variation selectors, as they are only where they join.
constexpr char32_t kJoiner = 0x200D, kNonJoiner = 0x200C, kEmojiStyle = 0xFE0F;

INSTANTIATE_TEST_SUITE_P(
    JoinersAndSelectors, MenuShown,
    testing::Values(
        ShownCase{"joinersBetweenLetters", between(kJoiner) + utf8(kNonJoiner) + "z",
                  formBetween("<U+200D>") + form("<U+200C>") + "z"},
        ShownCase{"joinerAtTheEnds", utf8(kJoiner) + utf8(0x1F468) + utf8(kJoiner),
                  form("<U+200D>") + utf8(0x1F468) + form("<U+200D>")},
        ShownCase{"joinerBetweenEmojiAndLetter",
                  utf8(0x1F468) + utf8(kJoiner) + "x" + utf8(kJoiner) + utf8(0x1F468),
                  utf8(0x1F468) + form("<U+200D>") + "x" + form("<U+200D>") + utf8(0x1F468)},
        // A heart on fire: the heart's emoji selector before the joiner; a
        // woman of a skin tone and a laptop: the modifier before it.
        ShownCase{"joinerAfterSelectorAndModifier",
                  utf8(0x2764) + utf8(kEmojiStyle) + utf8(kJoiner) + utf8(0x1F525) + " " +
                      utf8(0x1F469) + utf8(0x1F3FD) + utf8(kJoiner) + utf8(0x1F4BB),
                  utf8(0x2764) + utf8(kEmojiStyle) + utf8(kJoiner) + utf8(0x1F525) + " " +
                      utf8(0x1F469) + utf8(0x1F3FD) + utf8(kJoiner) + utf8(0x1F4BB)},
        ShownCase{"joinerAfterAVirama", utf8(0x915) + utf8(0x94D) + utf8(kJoiner) + utf8(0x937),
                  utf8(0x915) + utf8(0x94D) + utf8(kJoiner) + utf8(0x937)},
        ShownCase{"nonJoinerAfterAVirama",
                  utf8(0x915) + utf8(0x94D) + utf8(kNonJoiner) + utf8(0x937),
                  utf8(0x915) + utf8(0x94D) + utf8(kNonJoiner) + utf8(0x937)},
        // BEH (dual joining), a FATHA (transparent), the non-joiner, ALEF
        // (right joining); then ALEF, which joins nothing after it, before one.
        ShownCase{"nonJoinerBetweenJoiningLetters",
                  utf8(0x628) + utf8(0x64E) + utf8(kNonJoiner) + utf8(0x64E) + utf8(0x627) + " " +
                      utf8(0x627) + utf8(kNonJoiner) + utf8(0x628),
                  utf8(0x628) + utf8(0x64E) + utf8(kNonJoiner) + utf8(0x64E) + utf8(0x627) + " " +
                      utf8(0x627) + form("<U+200C>") + utf8(0x628)},
        ShownCase{"nonJoinerBeforeTheEnd", utf8(0x628) + utf8(kNonJoiner),
                  utf8(0x628) + form("<U+200C>")},
        ShownCase{"selectorsAfterLetters", between(kEmojiStyle) + utf8(0xFE00) + utf8(0xE0100),
                  formBetween("<U+FE0F>") + form("<U+FE00><U+E0100>")},
        ShownCase{"selectorAtTheStartAndAfterAForm",
                  utf8(kEmojiStyle) + "x" + utf8(0xA0) + utf8(kEmojiStyle),
                  form("<U+FE0F>") + "x" + form("<U+00A0><U+FE0F>")},
        // A keycap, a zero with a slash, a heart as text, a Mongolian A's
        // second form, a CJK ideograph's variant.
        ShownCase{"selectorsOfVariationSequences",
                  "#" + utf8(kEmojiStyle) + utf8(0x20E3) + "0" + utf8(0xFE00) + utf8(0x2764) +
                      utf8(0xFE0E) + utf8(0x1820) + utf8(0x180B) + utf8(0x845B) + utf8(0xE0100),
                  "#" + utf8(kEmojiStyle) + utf8(0x20E3) + "0" + utf8(0xFE00) + utf8(0x2764) +
                      utf8(0xFE0E) + utf8(0x1820) + utf8(0x180B) + utf8(0x845B) + utf8(0xE0100)},
        ShownCase{"selectorsNoSequenceNames", utf8(0x2764) + utf8(0xFE00) + "1" + utf8(0xFE00),
                  utf8(0x2764) + form("<U+FE00>") + "1" + form("<U+FE00>")},
        ShownCase{"privateUseKept", utf8(0xE000) + utf8(0xF115) + utf8(0xF8FF),
                  utf8(0xE000) + utf8(0xF115) + utf8(0xF8FF)}),
    [](const testing::TestParamInfo<ShownCase>& row) { return row.param.name; });

// Spaces at the end, which a row would not show, in reverse video, one cell
// each; and the mark's own glyph by its code point, wherever it is.
INSTANTIATE_TEST_SUITE_P(
    SpacesAtTheEndAndTheMark, MenuShown,
    testing::Values(ShownCase{"oneSpace", "apple ", "apple" + form(" ")},
                    ShownCase{"twoSpaces", "apple  ", "apple" + form("  ")},
                    ShownCase{"spacesAlone", "   ", form("   ")},
                    ShownCase{"spacesInsideKept", " a  b", " a  b"},
                    ShownCase{"afterAForm", "a\t ", "a" + form("^I ")},
                    ShownCase{"beforeAForm", "a " + utf8(0x200B), "a " + form("<U+200B>")},
                    ShownCase{"afterUtf8", utf8(0xE9) + "  ", utf8(0xE9) + form("  ")},
                    ShownCase{"mark", utf8(0x276F) + " banana", form("<U+276F>") + " banana"},
                    ShownCase{"markInside", "apple" + std::string(73, ' ') + utf8(0x276F) + " b",
                              "apple" + std::string(73, ' ') + form("<U+276F>") + " b"}),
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
        EXPECT_EQ(shown(std::string(size, ' ')), form(std::string(size, ' ')));
        EXPECT_EQ(shown(std::string(size, '~')), std::string(size, '~'));
        EXPECT_EQ(shown(std::string(size - 1, '~') + ' '), std::string(size - 1, '~') + form(" "));
    }
}

// shownOptions(): every option as shown() has it, unless two are canonical
// twins (the same NFC form, other bytes): then each one not in NFC shows
// its marks, and whatever else NFC would change, by code point.
struct MenuCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> shown;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuShownOptions : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuShownOptions, TellsCanonicalTwinsApart) {
    const MenuCase& c = GetParam();
    const std::vector<std::string_view> options(c.options.begin(), c.options.end());
    EXPECT_EQ(testing::PrintToString(shownOptions(options)), testing::PrintToString(c.shown));
}

// café with U+00E9, and with e and U+0301, as a Mac names a file.
const std::string kCafe = "caf" + utf8(0xE9);
const std::string kCafeDecomposed = "cafe" + utf8(0x301);
const std::string kCafeShownApart = "cafe" + form("<U+0301>");

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuShownOptions,
    testing::Values(MenuCase{"composedAndDecomposed",
                             {kCafe, kCafeDecomposed, "tea"},
                             {kCafe, kCafeShownApart, "tea"}},
                    MenuCase{"decomposedFirst", {kCafeDecomposed, kCafe}, {kCafeShownApart, kCafe}},
                    MenuCase{"decomposedAlone", {kCafeDecomposed, "tea"}, {kCafeDecomposed, "tea"}},
                    MenuCase{"sameBytesTwice",
                             {kCafeDecomposed, kCafeDecomposed},
                             {kCafeDecomposed, kCafeDecomposed}},
                    MenuCase{"kelvinSign", {"K", utf8(0x212A)}, {"K", form("<U+212A>")}},
                    MenuCase{"threeRings",
                             {utf8(0xC5), utf8(0x212B), "A" + utf8(0x30A)},
                             {utf8(0xC5), form("<U+212B>"), "A" + form("<U+030A>")}},
                    MenuCase{"noneInNfc",
                             {utf8(0x212B), "A" + utf8(0x30A)},
                             {form("<U+212B>"), "A" + form("<U+030A>")}},
                    MenuCase{"marksInAnotherOrder",
                             {"x" + utf8(0x316) + utf8(0x301), "x" + utf8(0x301) + utf8(0x316)},
                             {"x" + utf8(0x316) + utf8(0x301), "x" + form("<U+0301><U+0316>")}},
                    MenuCase{"hangulSyllable",
                             {utf8(0xAC00), utf8(0x1100) + utf8(0x1161)},
                             {utf8(0xAC00), utf8(0x1100) + form("<U+1161>")}},
                    MenuCase{"afterAnInvalidByte",
                             {"\xff" + kCafe, "\xff" + kCafeDecomposed},
                             {form("M-^?") + kCafe, form("M-^?") + kCafeShownApart}},
                    // Nothing composes across an invalid byte: these are no twins.
                    MenuCase{"acrossAnInvalidByte",
                             {"e\x80" + utf8(0x301), utf8(0xE9) + "\x80"},
                             {"e" + form("M-^@") + utf8(0x301), utf8(0xE9) + form("M-^@")}}),
    [](const testing::TestParamInfo<MenuCase>& row) { return row.param.name; });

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

// What no text may put on the screen as it is: controls, the format
// characters that draw nothing or reorder the text, the characters that
// draw nothing at all or a blank that passes for a space, and the mark.
bool mustNotShow(char32_t point) {
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x00, 0x1F},     {0x7F, 0xA0},       {0xAD, 0xAD},       {0x34F, 0x34F},
        {0x378, 0x379},   {0x600, 0x605},     {0x61C, 0x61C},     {0x70F, 0x70F},
        {0x115F, 0x1160}, {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180E, 0x180E},
        {0x2000, 0x200B}, {0x200E, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
        {0x276F, 0x276F}, {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164},
        {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
        {0xFFFE, 0xFFFF}, {0x1D173, 0x1D17A}, {0xE0000, 0xE00FF}, {0x10FFFE, 0x10FFFF}};
    for (const auto& [low, high] : ranges) {
        if (point >= low && point <= high) {
            return true;
        }
    }
    return false;
}

// A joiner or a variation selector, which a letter of the Latin alphabet
// never joins.
bool joinsOnlyInContext(char32_t point) {
    return point == 0x200C || point == 0x200D || (point >= 0x180B && point <= 0x180F) ||
           (point >= 0xFE00 && point <= 0xFE0F) || (point >= 0xE0100 && point <= 0xE01EF);
}

bool asciiLetter(char32_t point) {
    return (point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z');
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
// time (^X, M-^X, M-X, <U+hex>, and at the end of the text, spaces), two at
// most: `readings[at]` for the run from `at` on, filled from the end.
std::vector<std::string> readForms(const std::string& run, bool last) {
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
        if (last && tail.find_first_not_of(' ') == std::string_view::npos) {
            add(tail.size(), std::string(tail));
        }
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
        const std::vector<std::string> parts = seen.reversed[at]
                                                   ? readForms(run, end == seen.bytes.size())
                                                   : std::vector<std::string>{run};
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
    for (std::size_t i = 0; i < points->size(); ++i) {
        const char32_t point = (*points)[i];
        if (mustNotShow(point)) {
            return failure("a control, a hidden or blank character, or the mark passes");
        }
        if (joinsOnlyInContext(point) && i > 0 && asciiLetter((*points)[i - 1])) {
            return failure("a joiner or selector passes after a letter");
        }
    }
    if (!seen->bytes.empty() && seen->bytes.back() == ' ' && !seen->reversed.back()) {
        return failure("a space at the end is not seen");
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
                                             "\xf4\x8f\xbf\xbf",
                                             utf8(0x2028),
                                             utf8(0x2065),
                                             utf8(0x180E),
                                             utf8(0x3000),
                                             utf8(0x2800),
                                             utf8(0x3164),
                                             utf8(0x378),
                                             utf8(0xFDD0),
                                             utf8(0x94D),
                                             utf8(0x915),
                                             utf8(0x628),
                                             utf8(0x627),
                                             utf8(0x64E),
                                             utf8(0x1F468),
                                             utf8(0x1F3FD),
                                             utf8(0x2764),
                                             utf8(0xFE0E),
                                             utf8(0xFE00),
                                             utf8(0xE0100),
                                             utf8(0x845B),
                                             utf8(0x180B),
                                             utf8(0x1820),
                                             utf8(0xE000),
                                             "#",
                                             "0",
                                             "  ",
                                             "<U+276F>"};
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

// shownOptions() on random menus of pieces that are canonically equivalent
// in several ways: two options of other bytes never look the same, where a
// terminal draws a character and its canonical decomposition alike; an
// option without a twin is shown as shown() has it.

// The pieces' canonical decomposition, the marks in their canonical order.
std::u32string decomposedPieces(const std::vector<char32_t>& points) {
    std::u32string decomposed;
    for (const char32_t point : points) {
        switch (point) {
            case 0xE9: decomposed += U"e\u0301"; break;
            case 0xC5:
            case 0x212B: decomposed += U"A\u030A"; break;
            case 0x212A: decomposed += U'K'; break;
            default: decomposed += point;
        }
    }
    const auto markClass = [](char32_t point) {
        return point == 0x316 ? 220 : point == 0x301 || point == 0x30A ? 230 : 0;
    };
    for (std::size_t i = 1; i < decomposed.size(); ++i) {
        for (std::size_t j = i; j > 0 && markClass(decomposed[j]) != 0 &&
                                markClass(decomposed[j - 1]) > markClass(decomposed[j]);
             --j) {
            std::swap(decomposed[j - 1], decomposed[j]);
        }
    }
    return decomposed;
}

// What a person sees of a shown form: the runs of reverse video as they
// are, the runs between as the characters they draw.
std::u32string seenAs(const std::string& shownForm) {
    const std::optional<Seen> seen = see(shownForm);
    if (!seen) {
        return U"reverse video left on";
    }
    std::u32string look;
    for (std::size_t at = 0; at < seen->bytes.size();) {
        std::size_t end = at;
        while (end < seen->bytes.size() && seen->reversed[end] == seen->reversed[at]) {
            ++end;
        }
        const std::vector<char32_t> run = *codePoints(seen->bytes.substr(at, end - at));
        look += seen->reversed[at] ? U"[" + std::u32string(run.begin(), run.end()) + U"]"
                                   : decomposedPieces(run);
        at = end;
    }
    return look;
}

TEST(MenuShownRandom, TellsCanonicalTwinsApart) {
    const std::vector<std::string> pieces = {"e",        utf8(0x301),  utf8(0xE9), utf8(0x316),
                                             "K",        utf8(0x212A), "A",        utf8(0x30A),
                                             utf8(0xC5), utf8(0x212B), "x",        " "};
    std::mt19937 random(20261231);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> options(2 + below(3));
        for (std::string& option : options) {
            for (std::size_t n = 1 + below(4); n > 0; --n) {
                option += pieces[below(pieces.size())];
            }
        }
        const std::vector<std::string> shownForms =
            shownOptions(std::vector<std::string_view>(options.begin(), options.end()));
        ASSERT_EQ(shownForms.size(), options.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(options) + " shown as " +
                         testing::PrintToString(shownForms));
            bool twin = false;
            for (std::size_t j = 0; j < options.size(); ++j) {
                if (options[i] == options[j]) {
                    continue;
                }
                twin = twin || decomposedPieces(*codePoints(options[i])) ==
                                   decomposedPieces(*codePoints(options[j]));
                ASSERT_NE(seenAs(shownForms[i]), seenAs(shownForms[j])) << i << " and " << j;
            }
            if (!twin) {
                ASSERT_EQ(shownForms[i], shown(options[i])) << i;
            }
        }
    }
}

}  // namespace

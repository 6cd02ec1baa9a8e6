// shown() and shownOptions() against the Unicode Character Database's own
// files, read here on their own, apart from the tables the build made from
// them: every code point, and every case of the normalization test.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected.h"
#include "menu.h"
#include "utf8.h"

namespace {

using expected::form;

const std::string kData = PICKONE_UNICODE_DIR;

std::string codePointForm(char32_t point) {
    char text[16];
    std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(point));
    return text;
}

// The fields of a line of a data file, its comment cut, each trimmed.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream rest(line.substr(0, line.find('#')));
    for (std::string field; std::getline(rest, field, ';');) {
        const std::size_t first = field.find_first_not_of(" \t");
        const std::size_t last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    return fields;
}

// The code points of "XXXX" or "XXXX..YYYY".
std::pair<char32_t, char32_t> spanOf(const std::string& field) {
    const std::size_t dots = field.find("..");
    const auto first = static_cast<char32_t>(std::stoul(field.substr(0, dots), nullptr, 16));
    return {first, dots == std::string::npos
                       ? first
                       : static_cast<char32_t>(std::stoul(field.substr(dots + 2), nullptr, 16))};
}

// What the files say of each code point, as far as the rules need it.
struct Database {
    std::vector<std::string> category = std::vector<std::string>(0x110000, "Cn");
    std::set<char32_t> ignorable, noncharacter, selector, joinControl;
    std::set<std::pair<char32_t, char32_t>> variation;  // base, selector
};

// Calls `each` with the fields of every line of `file` that has some.
template <typename Each>
bool readLines(const std::string& file, Each each) {
    std::ifstream in(kData + "/" + file);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() >= 2) {
            each(fields);
        }
    }
    return !in.bad() && in.eof();
}

void readCategories(Database& data) {
    char32_t rangeFirst = 0;
    readLines("UnicodeData.txt", [&](const std::vector<std::string>& fields) {
        const char32_t point = spanOf(fields[0]).first;
        const bool last =
            fields[1].size() > 7 && fields[1].substr(fields[1].size() - 7) == ", Last>";
        for (char32_t filled = last ? rangeFirst : point; filled <= point; ++filled) {
            data.category[filled] = fields[2];
        }
        rangeFirst = point;
    });
}

void readSet(const std::string& file, const std::string& property, std::set<char32_t>& into) {
    readLines(file, [&](const std::vector<std::string>& fields) {
        if (fields[1] == property) {
            const auto [first, last] = spanOf(fields[0]);
            for (char32_t point = first; point <= last; ++point) {
                into.insert(point);
            }
        }
    });
}

void readVariations(const std::string& file, Database& data) {
    readLines(file, [&](const std::vector<std::string>& fields) {
        std::stringstream sequence(fields[0]);
        std::string base, selector;
        sequence >> base >> selector;
        data.variation.emplace(std::stoul(base, nullptr, 16), std::stoul(selector, nullptr, 16));
    });
}

class UnicodeDatabase : public testing::Test {
  protected:
    void SetUp() override {
        if (!std::ifstream(kData + "/UnicodeData.txt")) {
            GTEST_SKIP() << kData << "/UnicodeData.txt not found (Debian: unicode-data)";
        }
    }
};

// Whether the rules show `point` by its code point, whatever its neighbours.
bool byCodePoint(const Database& data, char32_t point) {
    const std::string& category = data.category[point];
    return data.ignorable.count(point) != 0 || data.noncharacter.count(point) != 0 ||
           category == "Cc" || category == "Cf" || category == "Zl" || category == "Zp" ||
           category == "Cs" || category == "Cn" || (category == "Zs" && point != ' ') ||
           point == 0x2800 || point == 0x276F;
}

// Each code point alone, and between two letters, which join nothing: shown
// by its code point where the rules say so, as it is otherwise.
TEST_F(UnicodeDatabase, EveryCodePointAloneAndBetweenLetters) {
    Database data;
    readCategories(data);
    readSet("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point", data.ignorable);
    readSet("PropList.txt", "Noncharacter_Code_Point", data.noncharacter);
    readSet("PropList.txt", "Variation_Selector", data.selector);
    readSet("PropList.txt", "Join_Control", data.joinControl);
    readVariations("StandardizedVariants.txt", data);
    readVariations("emoji/emoji-variation-sequences.txt", data);
    ASSERT_EQ(data.category[0x41], "Lu");
    ASSERT_TRUE(data.ignorable.count(0x200B) != 0 && data.selector.count(0xFE0F) != 0 &&
                data.joinControl.count(0x200D) != 0 && data.variation.count({0x2764, 0xFE0F}))
        << "the property files were not read";

    int wrong = 0;
    for (char32_t point = 0; point < 0x110000 && wrong < 20; ++point) {
        if (point < 0x80 || (point >= 0xD800 && point < 0xE000)) {
            continue;  // ASCII and the surrogates, which UTF-8 has no form of, have tests of their
                       // own
        }
        const std::string character = utf8(point);
        const std::string alone = byCodePoint(data, point) || data.selector.count(point) != 0 ||
                                          data.joinControl.count(point) != 0
                                      ? form(codePointForm(point))
                                      : character;
        const bool joinsLetter = data.variation.count({'a', point}) != 0;
        const std::string between =
            byCodePoint(data, point) ||
                    ((data.selector.count(point) != 0 || data.joinControl.count(point) != 0) &&
                     !joinsLetter)
                ? "a" + form(codePointForm(point)) + "b"
                : "a" + character + "b";
        const std::string shownAlone = shown(character);
        const std::string shownBetween = shown("a" + character + "b");
        if (shownAlone != alone || shownBetween != between) {
            ++wrong;
            ADD_FAILURE() << codePointForm(point) << " (" << data.category[point] << ") shown as "
                          << testing::PrintToString(shownAlone) << " and "
                          << testing::PrintToString(shownBetween) << ", not as "
                          << testing::PrintToString(alone) << " and "
                          << testing::PrintToString(between);
        }
    }
    EXPECT_EQ(wrong, 0) << "(the first 20 at most are listed)";
}

// Every case of NormalizationTest.txt: the source, its NFC and its NFD are
// canonical twins where their bytes differ, so that in one menu the one in
// NFC is drawn as shown() has it and every other one apart from it. The file
// comes compressed, and is read through bzip2.
TEST_F(UnicodeDatabase, TellsApartTheTwinsOfTheNormalizationTest) {
    const std::string command = "bzip2 -dc '" + kData + "/NormalizationTest.txt.bz2' 2>/dev/null";
    std::FILE* const pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[65536];
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    if (pclose(pipe) != 0 || text.empty()) {
        GTEST_SKIP() << "bzip2 cannot read " << kData << "/NormalizationTest.txt.bz2 (Debian: "
                     << "bzip2, unicode-data)";
    }
    const auto decode = [](const std::string& field) {
        std::stringstream points(field);
        std::string bytes;
        for (std::string point; points >> point;) {
            bytes += utf8(static_cast<char32_t>(std::stoul(point, nullptr, 16)));
        }
        return bytes;
    };
    int cases = 0, wrong = 0;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line) && wrong < 20;) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (line.empty() || line[0] == '@' || fields.size() < 5) {
            continue;
        }
        const std::string source = decode(fields[0]), nfc = decode(fields[1]),
                          nfd = decode(fields[2]);
        for (const std::string& other : {source, nfd}) {
            if (other == nfc) {
                continue;
            }
            ++cases;
            const std::vector<std::string> menu = shownOptions({nfc, other});
            // Where shown() draws the other one with no form at all, the
            // menu must draw some: what tells it from the one in NFC.
            const bool formless = shown(other).find(expected::kFormStart) == std::string::npos;
            if (menu[0] != shown(nfc) || (formless && menu[1] == shown(other))) {
                ++wrong;
                ADD_FAILURE() << line << ": " << testing::PrintToString(menu);
            }
        }
    }
    EXPECT_GT(cases, 10000) << "the file was not read";
    EXPECT_EQ(wrong, 0) << "(the first 20 at most are listed)";
}

}  // namespace

#include "unicode.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace unicode {
namespace {

// The packed entries of the generated tables, made by the functions that
// the generated header calls. Each code point takes 21 bits.
constexpr unsigned kPointBits = 21;
constexpr std::uint64_t kPointMask = (std::uint64_t{1} << kPointBits) - 1;
constexpr unsigned kClassBits = 8;

// The first code point of a run of characters of one class, and the class.
constexpr std::uint32_t R(std::uint32_t first, std::uint32_t propertyClass) {
    return first << kClassBits | propertyClass;
}
// A base and a selector that a variation sequence names: the base, and the
// last 12 bits of the selector, which tell every variation selector apart
// (the generator makes sure of it).
constexpr unsigned kSelectorBits = 12;
constexpr std::uint32_t V(std::uint32_t base, std::uint32_t selector) {
    return base << kSelectorBits | (selector & ((1U << kSelectorBits) - 1));
}
// A character and its canonical decomposition a level deep: two code
// points, or one and 0.
constexpr std::uint64_t D(std::uint64_t point, std::uint64_t first, std::uint64_t second) {
    return point << (2 * kPointBits) | first << kPointBits | second;
}

}  // namespace
}  // namespace unicode

#include "unicode_tables.h"

namespace unicode {
namespace {

using namespace tables;

template <typename T, std::size_t N>
constexpr bool ascending(const T (&table)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (!(table[i - 1] < table[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::uint64_t pairOf(std::uint64_t decomposition) {
    return decomposition & (kPointMask << kPointBits | kPointMask);
}

constexpr bool compositionsAscending() {
    for (std::size_t i = 1; i < std::size(kCompositions); ++i) {
        if (!(pairOf(kDecompositions[kCompositions[i - 1]]) <
              pairOf(kDecompositions[kCompositions[i]]))) {
            return false;
        }
    }
    return true;
}

static_assert(std::size(kClasses) <= (1U << kClassBits), "a class takes 8 bits of a range");
static_assert(kRanges[0] >> kClassBits == 0, "the runs start at U+0000");
static_assert(ascending(kRanges) && ascending(kVariations) && ascending(kDecompositions) &&
                  compositionsAscending(),
              "the tables are looked up by binary search");

// The Hangul syllables, composed by the standard's own arithmetic (Unicode,
// section 3.12) rather than by tables: a leading consonant, a vowel, and an
// optional trailing consonant.
constexpr char32_t kSyllableBase = 0xAC00;
constexpr char32_t kLeadingBase = 0x1100;
constexpr char32_t kVowelBase = 0x1161;
constexpr char32_t kTrailingBase = 0x11A7;  // one before the first trailing consonant
constexpr char32_t kLeadingCount = 19;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailingCount = 28;  // the first stands for none
constexpr char32_t kSyllableCount = kLeadingCount * kVowelCount * kTrailingCount;

// A byte outside valid UTF-8 in a decoded text: a value past every code
// point, a starter that composes with nothing.
constexpr char32_t kByteBase = 0x110000;

// Below each of these, a character has no decomposition, no combining class
// and composes with nothing before it: the most common characters of all,
// ASCII's among them, need no look-up.
constexpr char32_t kFirstDecomposed = static_cast<char32_t>(kDecompositions[0] >> (2 * kPointBits));

constexpr char32_t firstMark() {
    for (const std::uint32_t run : kRanges) {
        if (kClasses[run & ((1U << kClassBits) - 1)].combiningClass != 0) {
            return run >> kClassBits;
        }
    }
    return kByteBase;
}
constexpr char32_t kFirstMark = firstMark();

constexpr char32_t firstSecond() {
    char32_t first = kVowelBase;
    for (const std::uint16_t entry : kCompositions) {
        first = std::min(first, static_cast<char32_t>(kDecompositions[entry] & kPointMask));
    }
    return first;
}
constexpr char32_t kFirstSecond = firstSecond();

// A code point of a text being normalized, and its combining class.
struct Point {
    char32_t point;
    std::uint8_t combiningClass;
};

std::uint8_t combiningClassOf(char32_t point) {
    return point < kFirstMark || point >= kByteBase ? 0 : propertiesOf(point).combiningClass;
}

// Appends the full canonical decomposition of `point` to `out`.
void appendDecomposed(std::vector<Point>& out, char32_t point) {
    if (point >= kSyllableBase && point < kSyllableBase + kSyllableCount) {
        const char32_t index = point - kSyllableBase;
        out.push_back({kLeadingBase + index / (kVowelCount * kTrailingCount), 0});
        out.push_back({kVowelBase + index % (kVowelCount * kTrailingCount) / kTrailingCount, 0});
        if (index % kTrailingCount != 0) {
            out.push_back({kTrailingBase + index % kTrailingCount, 0});
        }
        return;
    }
    const std::uint64_t key = std::uint64_t{point} << (2 * kPointBits);
    const auto* const found =
        point < kFirstDecomposed
            ? std::end(kDecompositions)
            : std::lower_bound(std::begin(kDecompositions), std::end(kDecompositions), key);
    if (found == std::end(kDecompositions) || *found >> (2 * kPointBits) != point) {
        out.push_back({point, combiningClassOf(point)});
        return;
    }
    appendDecomposed(out, static_cast<char32_t>(*found >> kPointBits & kPointMask));
    if (const auto second = static_cast<char32_t>(*found & kPointMask); second != 0) {
        appendDecomposed(out, second);
    }
}

// The primary composite of `first` and `second`, or 0.
char32_t composite(char32_t first, char32_t second) {
    if (second < kFirstSecond || first >= kByteBase) {
        return 0;
    }
    if (first >= kLeadingBase && first < kLeadingBase + kLeadingCount && second >= kVowelBase &&
        second < kVowelBase + kVowelCount) {
        return kSyllableBase +
               ((first - kLeadingBase) * kVowelCount + second - kVowelBase) * kTrailingCount;
    }
    if (first >= kSyllableBase && first < kSyllableBase + kSyllableCount &&
        (first - kSyllableBase) % kTrailingCount == 0 && second > kTrailingBase &&
        second < kTrailingBase + kTrailingCount) {
        return first + second - kTrailingBase;
    }
    const std::uint64_t pair = std::uint64_t{first} << kPointBits | second;
    const auto* const found = std::lower_bound(std::begin(kCompositions), std::end(kCompositions),
                                               pair, [](std::uint16_t entry, std::uint64_t value) {
                                                   return pairOf(kDecompositions[entry]) < value;
                                               });
    if (found == std::end(kCompositions) || pairOf(kDecompositions[*found]) != pair) {
        return 0;
    }
    return static_cast<char32_t>(kDecompositions[*found] >> (2 * kPointBits));
}

// The code points of `text` decomposed, a byte outside valid UTF-8 as
// kByteBase and its value.
std::vector<Point> decomposed(std::string_view text) {
    std::vector<Point> points;
    points.reserve(text.size() + 4);
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        char32_t point = byte;
        const std::size_t length = byte < 0x80 ? 1 : sequenceAt(text, at, point);
        if (length == 0) {
            points.push_back({kByteBase + byte, 0});
            ++at;
            continue;
        }
        appendDecomposed(points, point);
        at += length;
    }
    return points;
}

// Puts each run of combining marks into the canonical order: by class,
// marks of one class in the order they came.
void reorder(std::vector<Point>& points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::uint8_t mark = points[i].combiningClass;
        for (std::size_t j = i; mark != 0 && j > 0 && points[j - 1].combiningClass > mark; --j) {
            std::swap(points[j - 1], points[j]);
        }
    }
}

// Composes decomposed, ordered code points in place (the standard's
// canonical composition algorithm): each character with the last starter
// before it, unless a character between them of the same or a higher class
// blocks it.
void compose(std::vector<Point>& points) {
    std::size_t starter = 0;
    std::size_t kept = 0;
    int last = -1;  // the class of the last character kept; -1 before a starter
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point point = points[i];
        const char32_t made = last < 0 ? 0 : composite(points[starter].point, point.point);
        if (made != 0 && (last < point.combiningClass || last == 0)) {
            points[starter].point = made;
            continue;
        }
        if (point.combiningClass == 0) {
            starter = kept;
            last = 0;
        } else if (last >= 0) {
            last = point.combiningClass;
        }
        points[kept++] = point;
    }
    points.resize(kept);
}

void appendUtf8(std::string& out, char32_t point) {
    if (point >= kByteBase) {
        out += static_cast<char>(point - kByteBase);
    } else if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6U);
        out += static_cast<char>(0x80 | (point & 0x3FU));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12U);
        out += static_cast<char>(0x80 | (point >> 6U & 0x3FU));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    } else {
        out += static_cast<char>(0xF0 | point >> 18U);
        out += static_cast<char>(0x80 | (point >> 12U & 0x3FU));
        out += static_cast<char>(0x80 | (point >> 6U & 0x3FU));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    }
}

}  // namespace

const char* version() { return kVersion; }

Properties propertiesOf(char32_t point) {
    const std::uint32_t key = point << kClassBits | ((1U << kClassBits) - 1);
    const auto* const run = std::upper_bound(std::begin(kRanges), std::end(kRanges), key) - 1;
    return kClasses[*run & ((1U << kClassBits) - 1)];
}

bool namesVariant(char32_t base, char32_t selector) {
    return std::binary_search(std::begin(kVariations), std::end(kVariations), V(base, selector));
}

std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // The range of the second byte; the bounds other than 80 and BF are
    // what rules out overlong forms, surrogates and what lies past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0FU;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07U;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next < low || next > high) {
            return 0;
        }
        point = (point << 6U) | (next & 0x3FU);
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

std::string normalized(std::string_view text) {
    std::vector<Point> points = decomposed(text);
    reorder(points);
    compose(points);
    std::string out;
    out.reserve(text.size());
    for (const Point& point : points) {
        appendUtf8(out, point.point);
    }
    return out;
}

}  // namespace unicode

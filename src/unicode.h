// pickone: what the Unicode Character Database says of a character, as far
// as showing text from outside needs it, and the canonical composition
// (NFC) of a text.
//
// The tables are generated at build time from the database's own files
// (cmake/unicode_tables.awk), so a new version of Unicode changes data, not
// this code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace unicode {

// How a character is drawn, before its neighbours are looked at.
enum class Drawn : std::uint8_t {
    asItIs,
    // Invisible or blank: ignorable by default (Default_Ignorable_Code_Point),
    // a control, a format character, a line or paragraph separator, a
    // surrogate, unassigned, a noncharacter, a space other than U+0020, or
    // U+2800, the blank Braille pattern.
    byCodePoint,
    joiner,               // U+200D ZERO WIDTH JOINER
    nonJoiner,            // U+200C ZERO WIDTH NON-JOINER
    selector,             // a variation selector
    ideographicSelector,  // one that ideographic variation sequences use (U+E0100 on)
};

// Joining_Type: on which sides a letter of a joining script, Arabic's among
// them, joins its neighbours (U, L, R, D, T and C).
enum class Joining : std::uint8_t { none, left, right, dual, transparent, causing };

// What else a character is, as flags.
constexpr std::uint8_t kPictographic = 1;  // Extended_Pictographic: an emoji, or reserved for one
constexpr std::uint8_t kExtend = 2;        // Grapheme_Cluster_Break=Extend
constexpr std::uint8_t kIdeograph = 4;     // Unified_Ideograph
constexpr std::uint8_t kNormalizes = 8;    // NFC_Quick_Check No or Maybe: NFC may change it
constexpr std::uint8_t kMark = 16;         // General_Category Mark: a combining mark

struct Properties {
    Drawn drawn;
    std::uint8_t combiningClass;  // Canonical_Combining_Class
    Joining joining;
    std::uint8_t flags;
};

constexpr std::uint8_t kVirama = 9;  // the combining class of a virama

// The version of Unicode the tables come from, such as "15.0.0".
const char* version();

// The properties of `point`, any value up to U+10FFFF.
Properties propertiesOf(char32_t point);

// Whether StandardizedVariants.txt or emoji-variation-sequences.txt names
// `selector` after `base`.
bool namesVariant(char32_t base, char32_t selector);

// The length of the valid UTF-8 sequence at `at`, whose first byte is 0x80
// or more, and its code point in `point`; 0 if no valid sequence starts
// there: a continuation byte, a lead byte that no sequence has (C0, C1, F5
// to FF), an overlong form, a surrogate, a code point above U+10FFFF, or a
// sequence cut short.
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& point);

// The NFC form of `text`, in UTF-8. A byte outside valid UTF-8 stays as it
// is, and nothing is reordered or composed across it; so two texts have the
// same form only if they are the same text up to canonical equivalence.
std::string normalized(std::string_view text);

}  // namespace unicode

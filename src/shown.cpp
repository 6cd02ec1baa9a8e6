// shown() and shownOptions(): what the terminal is shown of a text from
// outside, so that it commands nothing and never looks like another text.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "menu.h"
#include "unicode.h"

namespace {

using unicode::Properties;

constexpr unsigned char kDelete = 0x7F;

// The marked line's glyph (menu.cpp draws it), which no text may bring to
// the start of a row.
constexpr char32_t kPointer = 0x276F;

unsigned char byteAt(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

bool printable(unsigned char byte) { return byte >= 0x20 && byte < kDelete; }

// --- The plain text ----------------------------------------------------------
//
// Most options are printable ASCII, and are shown as they are. They are found
// eight bytes at a time, so that showing one costs little more than its copy.

using Word = std::uint64_t;
constexpr Word kEveryByte = ~Word{0} / 0xFF;  // 0x01 in each byte
constexpr Word kHighBits = kEveryByte * 0x80;

// The high bit of each byte of `word` that is a control (below 0x20, or
// DEL) or has its high bit set; more may be set once one has. While no byte
// has it, adding 1 to each sets it in DEL alone and adding 0x60 sets it in
// each byte from 0x20 on, neither carrying into the next byte.
Word notPrintableBytes(Word word) {
    return (word | (word + kEveryByte) | ~(word + kEveryByte * 0x60)) & kHighBits;
}

// How many bytes at the start of `text` are whole words of printable ASCII:
// after them come fewer bytes than a word, or a word that holds another.
std::size_t plainWords(std::string_view text) {
    std::size_t at = 0;
    for (; text.size() - at >= sizeof(Word); at += sizeof(Word)) {
        Word word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (notPrintableBytes(word) != 0) {
            break;
        }
    }
    return at;
}

// Whether the bytes of `text` from `at` on, fewer than a word, are
// printable ASCII. In a text of a word or more the last word is looked at
// whole, the bytes before `at` once more; a shorter one is padded with
// spaces.
bool plainTail(std::string_view text, std::size_t at) {
    Word word = kEveryByte * ' ';
    if (text.size() >= sizeof(Word)) {
        std::memcpy(&word, text.data() + text.size() - sizeof(Word), sizeof word);
    } else if (at < text.size()) {
        std::memcpy(&word, text.data() + at, text.size() - at);
    }
    return notPrintableBytes(word) == 0;
}

// --- The forms ---------------------------------------------------------------

// ^ and the character 64 places on: NUL is ^@, ESC ^[; DEL is ^?.
void appendCaret(std::string& out, unsigned char control) {
    out += '^';
    out += control == kDelete ? '?' : static_cast<char>(control + 64);
}

// A byte of 0x80 or more as cat -v shows it: M- and the form of its low
// seven bits, so 0x9B is M-^[, 0xFF M-^? and 0xC3 M-C.
void appendEightBit(std::string& out, unsigned char byte) {
    out += "M-";
    const auto low = static_cast<unsigned char>(byte & 0x7FU);
    if (low < 0x20 || low == kDelete) {
        appendCaret(out, low);
    } else {
        out += static_cast<char>(low);
    }
}

// <U+ and at least four upper-case hexadecimal digits, then >: <U+200B>.
void appendCodePoint(std::string& out, char32_t point) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    int digits = 4;
    while (digits < 8 && (point >> (4U * static_cast<unsigned>(digits))) != 0) {
        ++digits;
    }
    out += "<U+";
    for (int digit = digits - 1; digit >= 0; --digit) {
        out += kDigits[(point >> (4U * static_cast<unsigned>(digit))) & 0xFU];
    }
    out += '>';
}

// --- Characters drawn only beside others ---------------------------------------
//
// The joiners and the variation selectors draw nothing of their own: each
// is kept only where it joins, shown by its code point elsewhere.

// What the text drawn as it is ends with, at the place being looked at.
struct Before {
    char32_t point = 0;  // the last character kept; 0 at the start or after a form
    Properties properties{};
    bool pictographic = false;  // an Extended_Pictographic one, then Extend ones alone
    bool joinsNext = false;     // one of joining type L or D, then transparent ones alone
};

Before after(const Before& before, char32_t point, const Properties& properties) {
    Before next{point, properties, false, false};
    if ((properties.flags & unicode::kPictographic) != 0) {
        next.pictographic = true;
    } else if ((properties.flags & unicode::kExtend) != 0) {
        next.pictographic = before.pictographic;
    }
    if (properties.joining == unicode::Joining::left ||
        properties.joining == unicode::Joining::dual) {
        next.joinsNext = true;
    } else if (properties.joining == unicode::Joining::transparent) {
        next.joinsNext = before.joinsNext;
    }
    return next;
}

// The properties of the character at `at`, and its length in `length`;
// false at the end, or where no valid character starts.
bool characterAt(std::string_view text, std::size_t at, Properties& properties,
                 std::size_t& length) {
    if (at >= text.size()) {
        return false;
    }
    char32_t point = byteAt(text, at);
    length = point < 0x80 ? 1 : unicode::sequenceAt(text, at, point);
    properties = point < 0x80 ? Properties{} : unicode::propertiesOf(point);
    return length != 0 && (point >= 0x20 && point != kDelete);
}

// A zero width joiner joins after a virama (as RFC 5892's rule for it has
// it), and inside an emoji sequence: between Extended_Pictographic
// characters, the first one's modifiers and selectors between (UTS #51).
bool joinerJoins(std::string_view text, std::size_t next, const Before& before) {
    if (before.properties.combiningClass == unicode::kVirama) {
        return true;
    }
    Properties properties{};
    std::size_t length = 0;
    return before.pictographic && characterAt(text, next, properties, length) &&
           (properties.flags & unicode::kPictographic) != 0;
}

// A zero width non-joiner joins after a virama, and between a character of
// joining type L or D and one of type R or D, with any of type T around it
// (RFC 5892).
bool nonJoinerJoins(std::string_view text, std::size_t next, const Before& before) {
    if (before.properties.combiningClass == unicode::kVirama) {
        return true;
    }
    if (!before.joinsNext) {
        return false;
    }
    Properties properties{};
    std::size_t length = 0;
    for (;; next += length) {
        if (!characterAt(text, next, properties, length)) {
            return false;
        }
        if (properties.joining != unicode::Joining::transparent) {
            return properties.joining == unicode::Joining::right ||
                   properties.joining == unicode::Joining::dual;
        }
    }
}

// A variation selector joins right after a base that a variation sequence
// names it with; one of the ideographic sequences, after any CJK ideograph.
bool selectorJoins(char32_t selector, const Properties& properties, const Before& before) {
    if (before.point == 0) {
        return false;
    }
    if (properties.drawn == unicode::Drawn::ideographicSelector &&
        (before.properties.flags & unicode::kIdeograph) != 0) {
        return true;
    }
    return unicode::namesVariant(before.point, selector);
}

// --- Putting the shown form together -------------------------------------------

// The shown form of one text as it is put together: runs of the text kept
// as they are, and forms in reverse video, forms side by side in one run.
struct Drawing {
    std::string_view text;
    bool twin = false;  // not in NFC, with a canonical twin in the menu: marks are shown
    std::string out{};
    std::size_t kept = 0;  // where the run of bytes kept as they are starts
    bool inForm = false;   // whether reverse video is on
    Before before{};
    std::uint8_t lastClass = 0;  // of the last character, for NFC's quick check
    bool normal = true;          // whether the text is in NFC, as far as the check can tell
};

// Ends the run kept as it is at `at`, and opens reverse video for a form.
void openForm(Drawing& drawing, std::size_t at) {
    if (at > drawing.kept) {
        if (drawing.inForm) {
            drawing.out += kFormEnd;
            drawing.inForm = false;
        }
        drawing.out.append(drawing.text, drawing.kept, at - drawing.kept);
    }
    if (!drawing.inForm) {
        drawing.out += kFormStart;
        drawing.inForm = true;
    }
}

// Whether the character `point` at `at`, `length` bytes long, is drawn as
// it is where it stands.
bool keptAsItIs(const Drawing& drawing, std::size_t at, std::size_t length, char32_t point,
                const Properties& properties) {
    switch (properties.drawn) {
        case unicode::Drawn::asItIs:
            return point != kPointer &&
                   !(drawing.twin &&
                     (properties.flags & (unicode::kMark | unicode::kNormalizes)) != 0);
        case unicode::Drawn::byCodePoint: return false;
        case unicode::Drawn::joiner: return joinerJoins(drawing.text, at + length, drawing.before);
        case unicode::Drawn::nonJoiner:
            return nonJoinerJoins(drawing.text, at + length, drawing.before);
        case unicode::Drawn::selector:
        case unicode::Drawn::ideographicSelector:
            return selectorJoins(point, properties, drawing.before);
    }
    return false;
}

// Draws the character that starts at `at` with a byte of 0x80 or more;
// returns where the next one starts.
std::size_t drawWide(Drawing& drawing, std::size_t at) {
    char32_t point = 0;
    const std::size_t length = unicode::sequenceAt(drawing.text, at, point);
    if (length == 0) {
        openForm(drawing, at);
        appendEightBit(drawing.out, byteAt(drawing.text, at));
        drawing.before = Before{};
        drawing.lastClass = 0;
        drawing.kept = at + 1;
        return at + 1;
    }
    const Properties properties = unicode::propertiesOf(point);
    const std::uint8_t mark = properties.combiningClass;
    if ((properties.flags & unicode::kNormalizes) != 0 || (mark != 0 && drawing.lastClass > mark)) {
        drawing.normal = false;
    }
    drawing.lastClass = mark;
    if (keptAsItIs(drawing, at, length, point, properties)) {
        drawing.before = after(drawing.before, point, properties);
        return at + length;
    }
    openForm(drawing, at);
    appendCodePoint(drawing.out, point);
    drawing.before = Before{};
    drawing.kept = at + length;
    return at + length;
}

// Draws the text of `drawing` from `at`, where the printable ASCII before
// it ends, and returns the shown form. Trailing spaces are drawn in
// reverse video, a cell each, so that a text never looks like itself
// without them.
std::string draw(Drawing& drawing, std::size_t at) {
    const std::string_view text = drawing.text;
    const std::size_t end = text.find_last_not_of(' ') + 1;  // 0 if all are spaces
    drawing.out.reserve(text.size() + kFormStart.size() + kFormEnd.size() + 8);
    drawing.before.point = at > 0 ? byteAt(text, at - 1) : 0;
    while (at < end) {
        const unsigned char byte = byteAt(text, at);
        if (printable(byte)) {
            drawing.before = Before{byte};
            drawing.lastClass = 0;
            ++at;
        } else if (byte < 0x80) {
            openForm(drawing, at);
            appendCaret(drawing.out, byte);
            drawing.before = Before{};
            drawing.lastClass = 0;
            drawing.kept = ++at;
        } else {
            at = drawWide(drawing, at);
        }
    }
    if (end < text.size()) {
        openForm(drawing, end);
        drawing.out.append(text.size() - end, ' ');
        drawing.kept = text.size();
    }
    if (drawing.inForm) {
        drawing.out += kFormEnd;
    }
    drawing.out.append(text, drawing.kept);
    return std::move(drawing.out);
}

// Whether `text` is printable ASCII that does not end in a space, which is
// shown as it is.
bool plain(std::string_view text) {
    const std::size_t words = plainWords(text);
    return text.size() - words < sizeof(Word) && plainTail(text, words) &&
           (text.empty() || text.back() != ' ');
}

// shown() of `text`; `normal` is false where the text may not be in NFC.
// Kept out of line, so that the plain text's path stays short.
[[gnu::noinline]] std::string shownWithForms(std::string_view text, bool twin, bool& normal) {
    Drawing drawing{text, twin};
    std::string out = draw(drawing, plainWords(text));
    normal = drawing.normal;
    return out;
}

// --- Canonical twins -----------------------------------------------------------

// Draws again, with its marks by code point, each option that is not in NFC
// and has a canonical twin: another option of the same NFC form but other
// bytes; `drawn` holds what shown() made of each. `unsure` are the options
// that may not be in NFC, in order; every other option is its own NFC form.
void tellTwinsApart(const std::vector<std::string_view>& options,
                    const std::vector<std::size_t>& unsure, std::vector<std::string>& drawn) {
    constexpr std::size_t kNone = ~std::size_t{0};
    std::vector<std::string> forms;  // the NFC form of each unsure option
    forms.reserve(unsure.size());
    // Each form, and the last option found to have it; before each option,
    // the one found before it with the same form.
    std::unordered_map<std::string_view, std::size_t> last;
    last.reserve(unsure.size());
    std::vector<std::size_t> before(options.size(), kNone);
    std::vector<bool> isUnsure(options.size());
    for (const std::size_t i : unsure) {
        forms.push_back(unicode::normalized(options[i]));
        const auto [found, first] = last.try_emplace(forms.back(), i);
        if (!first) {
            before[i] = std::exchange(found->second, i);
        }
        isUnsure[i] = true;
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto found = last.find(options[i]);
        if (!isUnsure[i] && found != last.end()) {
            before[i] = std::exchange(found->second, i);
        }
    }
    for (const auto& [form, latest] : last) {
        bool twins = false;
        for (std::size_t i = latest; i != kNone && !twins; i = before[i]) {
            twins = options[i] != options[latest];
        }
        for (std::size_t i = latest; twins && i != kNone; i = before[i]) {
            if (options[i] != form) {
                bool normal = false;
                drawn[i] = shownWithForms(options[i], true, normal);
            }
        }
    }
}

}  // namespace

std::string shown(std::string_view text) {
    if (plain(text)) {
        return std::string(text);
    }
    bool normal = false;
    return shownWithForms(text, false, normal);
}

std::vector<std::string> shownOptions(const std::vector<std::string_view>& options) {
    std::vector<std::string> drawn;
    drawn.reserve(options.size());
    std::vector<std::size_t> unsure;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (plain(options[i])) {
            drawn.emplace_back(options[i]);
            continue;
        }
        bool normal = true;
        drawn.push_back(shownWithForms(options[i], false, normal));
        if (!normal) {
            unsure.push_back(i);
        }
    }
    if (!unsure.empty()) {
        tellTwinsApart(options, unsure, drawn);
    }
    return drawn;
}

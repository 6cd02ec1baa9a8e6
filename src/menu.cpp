#include "menu.h"

#include <algorithm>
#include <iostream>
#include <string_view>

namespace {

// The selected prefix adds bold and blue to whatever rendition is in force,
// which after the previous line's closing reset is the normal one. The
// pointer is U+276F, spelled out in UTF-8 whatever the compiler's charset.
// Each line opens with a carriage return: curses switches off the line
// feed's own, so each line brings the cursor back to the first column.
constexpr std::string_view kSelectedStart = "\r\033[1;34m\xE2\x9D\xAF ";
constexpr std::string_view kOtherStart = "\r\033[0m  ";
constexpr std::string_view kEnd = "\033[0m\n";  // the reset, then the line feed

constexpr char kEscape = '\033';
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kC1Lead = 0xC2;  // U+0080 to U+009F are C2 80 to C2 9F in UTF-8

unsigned char byteAt(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

// The bytes of the control character at `at`: 1 for a C0 control or DEL,
// 2 for a C1 control in UTF-8, 0 for anything else.
std::size_t controlLength(std::string_view text, std::size_t at) {
    const unsigned char byte = byteAt(text, at);
    if (byte < 0x20 || byte == kDelete) {
        return 1;
    }
    const bool c1 = byte == kC1Lead && at + 1 < text.size() && byteAt(text, at + 1) >= 0x80 &&
                    byteAt(text, at + 1) <= 0x9F;
    return c1 ? 2 : 0;
}

// The length of the SGR sequence at the start of `text`, or 0 if none
// starts there: ESC [, then only digits and semicolons, then m.
std::size_t sgrLength(std::string_view text) {
    if (text.size() < 3 || text[0] != kEscape || text[1] != '[') {
        return 0;
    }
    for (std::size_t at = 2; at < text.size(); ++at) {
        const char c = text[at];
        if (c == 'm') {
            return at + 1;
        }
        if ((c < '0' || c > '9') && c != ';') {
            return 0;
        }
    }
    return 0;
}

// ^ and the character 64 places on: NUL is ^@, ESC ^[; DEL is ^?.
void appendCaret(std::string& out, unsigned char control) {
    out += '^';
    out += control == kDelete ? '?' : static_cast<char>(control + 64);
}

// Puts `line` into the standard output stream's buffer and flushes it, as
// write() then flush() would, but without their sentries, which cost more
// than the line. As with them, a failed stream writes nothing more until it
// is cleared, and a failure is left on the stream.
void writeLine(std::string_view line) {
    if (!std::cout.good()) {
        return;
    }
    std::streambuf& out = *std::cout.rdbuf();
    const auto size = static_cast<std::streamsize>(line.size());
    if (out.sputn(line.data(), size) != size || out.pubsync() != 0) {
        std::cout.setstate(std::ios::badbit);
    }
}

}  // namespace

std::string shown(std::string_view text) {
    std::string out;
    std::size_t kept = 0;  // where the run of bytes kept as they are starts
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t control = controlLength(text, at);
        if (control == 0) {
            ++at;
            continue;
        }
        if (const std::size_t sgr = control == 1 ? sgrLength(text.substr(at)) : 0) {
            at += sgr;  // a colour, kept
            continue;
        }
        out.append(text.substr(kept, at - kept));
        if (control == 2) {
            // As cat -v shows the eight-bit control of the same value.
            out += "M-";
            appendCaret(out, static_cast<unsigned char>(byteAt(text, at + 1) - 0x80));
        } else {
            appendCaret(out, byteAt(text, at));
        }
        at += control;
        kept = at;
    }
    out.append(text.substr(kept));
    return out;
}

void printOptions(std::vector<std::string> options, int selected) {
    const int count = static_cast<int>(options.size());
    // One buffer, made once for the longest line, in which each line is
    // put together, so that the flush writes it in one piece.
    std::size_t longest = 0;
    for (const std::string& option : options) {
        longest = std::max(longest, option.size());
    }
    std::string line(std::max(kSelectedStart.size(), kOtherStart.size()) + longest + kEnd.size(),
                     '\0');
    for (int i = 0; i < count; ++i) {
        const std::string_view start = i == selected ? kSelectedStart : kOtherStart;
        const std::string& text = options[static_cast<std::size_t>(i)];
        char* end = std::copy(start.begin(), start.end(), line.data());
        end = std::copy(text.begin(), text.end(), end);
        end = std::copy(kEnd.begin(), kEnd.end(), end);
        writeLine(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
    }
}

int wrap(int position, int low, int high) {
    if (position < low) {
        return high - 1;
    }
    if (position < high) {
        return position;
    }
    return low;
}

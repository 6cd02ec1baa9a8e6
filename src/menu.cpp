#include "menu.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

constexpr unsigned char kDelete = 0x7F;

// Every shown form is drawn in reverse video, which typed text cannot have
// since its own escapes are shown too. 27 ends the reverse alone, so that
// the marked line stays bold blue around a form.
constexpr std::string_view kFormStart = "\033[7m";
constexpr std::string_view kFormEnd = "\033[27m";

unsigned char byteAt(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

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
Word others(Word word) {
    return (word | (word + kEveryByte) | ~(word + kEveryByte * 0x60)) & kHighBits;
}

// How many bytes at the start of `text` are whole words of printable ASCII:
// after them come fewer bytes than a word, or a word that holds another.
std::size_t plainWords(std::string_view text) {
    std::size_t at = 0;
    for (; text.size() - at >= sizeof(Word); at += sizeof(Word)) {
        Word word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (others(word) != 0) {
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
    return others(word) == 0;
}

// --- Everything else ---------------------------------------------------------

// The length of the valid UTF-8 sequence at `at`, whose first byte is 0x80
// or more, and its code point in `point`; 0 if no valid sequence starts
// there: a continuation byte, a lead byte that no sequence has (C0, C1, F5
// to FF), an overlong form, a surrogate, a code point above U+10FFFF, or a
// sequence cut short.
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& point) {
    const unsigned char lead = byteAt(text, at);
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
        const unsigned char next = byteAt(text, at + i);
        if (next < low || next > high) {
            return 0;
        }
        point = (point << 6U) | (next & 0x3FU);
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Whether `point` is shown by its code point: a C1 control, or a format
// character that draws nothing (or, for the bidi controls, reorders the
// text around it) and so would make two texts look alike. Joiners and
// variation selectors are part of real text and are kept.
bool named(char32_t point) {
    if (point >= 0xA0 && point < 0x200B) {       // the common case first
        return point == 0xAD || point == 0x61C;  // soft hyphen, Arabic letter mark
    }
    return point < 0xA0 ||                                           // C1 controls
           point == 0x200B || point == 0x200E || point == 0x200F ||  // zero width space, LRM, RLM
           (point >= 0x202A && point <= 0x202E) ||                   // bidi embeddings, overrides
           (point >= 0x2060 && point <= 0x2064) ||  // word joiner, invisible operators
           (point >= 0x2066 && point <= 0x2069) ||  // bidi isolates
           point == 0xFEFF ||                       // zero width no-break space
           (point >= 0xE0000 && point <= 0xE007F);  // tags
}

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

// shown() for a text that is not printable ASCII alone, whose first
// `plain` bytes are. Kept out of line, so that the plain text's path stays
// short.
[[gnu::noinline]] std::string shownWithForms(std::string_view text, std::size_t plain) {
    std::string out;
    // Room for the text with a short form or two; more forms grow it.
    out.reserve(text.size() + kFormStart.size() + kFormEnd.size() + 8);
    bool inForm = false;   // whether reverse video is on: forms side by side share it
    std::size_t kept = 0;  // where the run of bytes kept as they are starts
    for (std::size_t at = plain; at < text.size();) {
        const unsigned char byte = byteAt(text, at);
        if (byte >= 0x20 && byte < kDelete) {
            ++at;
            continue;
        }
        std::size_t length = 1;
        char32_t point = 0;
        if (byte > kDelete) {
            length = sequenceAt(text, at, point);
            if (length != 0 && !named(point)) {
                at += length;
                continue;
            }
        }
        if (at > kept) {
            if (inForm) {
                out += kFormEnd;
                inForm = false;
            }
            out.append(text, kept, at - kept);
        }
        if (!inForm) {
            out += kFormStart;
            inForm = true;
        }
        if (byte < 0x80) {
            appendCaret(out, byte);
        } else if (length == 0) {
            appendEightBit(out, byte);
            length = 1;
        } else {
            appendCodePoint(out, point);
        }
        at += length;
        kept = at;
    }
    if (inForm) {
        out += kFormEnd;
    }
    out.append(text, kept);
    return out;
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
    const std::size_t plain = plainWords(text);
    if (text.size() - plain < sizeof(Word) && plainTail(text, plain)) {
        return std::string(text);
    }
    return shownWithForms(text, plain);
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

int writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, -1);  // the next write says what became of it
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

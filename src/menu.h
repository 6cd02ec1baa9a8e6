// pickone: the pieces of the menu that do not need a terminal.
//
// They live apart from main() so that the tests can link them on their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Writes one line per option to standard output, in list order, each opened
// by a carriage return and flushed on its own. The option at `selected` is
// marked and bold blue; every other one is indented by two spaces. An index
// outside the list marks nothing; an empty list writes nothing. Texts are
// written byte for byte.
void printOptions(std::vector<std::string> options, int selected);

// The rendition of pickone's own forms, and of nothing else: reverse video,
// which typed text cannot bring since its own escapes are shown too. 27
// ends the reverse alone, so that the marked line stays bold blue around a
// form.
inline constexpr std::string_view kFormStart = "\033[7m";
inline constexpr std::string_view kFormEnd = "\033[27m";

// What the terminal is shown of `text`, which comes from outside: it never
// commands the terminal, stays on one row, and never looks like another
// text. Printable ASCII and valid UTF-8 are kept as they are (combining
// marks, and joiners and variation selectors where they join, among it);
// everything else is shown in a form drawn in reverse video (SGR 7, ended
// by 27, which keeps the marked line's bold blue), a rendition that no text
// can bring since every escape it holds is shown:
//   a C0 control or DEL            ^[  ^J  ^?        (as cat -v)
//   a byte outside valid UTF-8     M-^[  M-^?  M-C   (cat -v's form, a byte each)
//   a character that is invisible or blank, by the Unicode Character
//   Database (unicode.h), the marked line's glyph U+276F, or a joiner or
//   variation selector where it joins nothing   <U+009B>  <U+00A0>  <U+200D>
//   spaces at the end              themselves, in reverse video
// Forms side by side share one run of reverse video, and a run reads back
// as forms in one way only, so two texts are never shown alike.
std::string shown(std::string_view text);

// shown() of every option of one menu, in order, and more: where two
// options are canonical twins (the same NFC form, other bytes), each one
// that is not in NFC itself shows its combining marks, and every other
// character that NFC would change, by code point.
std::vector<std::string> shownOptions(const std::vector<std::string_view>& options);

// Brings `position` back into [low, high): below low gives high - 1, at or
// above high gives low, however far outside. With low == high the result is
// not a valid index.
int wrap(int position, int low, int high);

// Writes all `length` bytes to `fd`, going on where a signal or a full
// non-blocking file cut a write short. Returns 0, or the errno of the
// write that failed. Safe in a signal handler.
[[nodiscard]] int writeAll(int fd, const char* bytes, std::size_t length);

// pickone: the pieces of the menu that do not need a terminal.
//
// They live apart from main() so that the tests can link them on their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Writes one line per option to standard output, in list order, each opened
// by a carriage return and flushed on its own. The option at `selected` is
// marked and bold blue; every other one is indented by two spaces. An index
// outside the list marks nothing; an empty list writes nothing. Texts are
// written byte for byte.
void printOptions(std::vector<std::string> options, int selected);

// What the terminal is shown of `text`, which comes from outside: each
// control character (C0, DEL, and the C1 controls U+0080 to U+009F in
// UTF-8) in caret notation, as `cat -v` shows them (^[, ^J, ^?; a C1
// control as M-^ and the letter of its C0 mate, so U+009B is M-^[), so
// that the text stays on one row and never commands the terminal. A
// complete SGR sequence (ESC [ digits and ; then m) is kept as it is, so
// that options may carry colours. Every other byte is kept.
std::string shown(std::string_view text);

// Brings `position` back into [low, high): below low gives high - 1, at or
// above high gives low, however far outside. With low == high the result is
// not a valid index.
int wrap(int position, int low, int high);

// pickone: the pieces of the menu that do not need a terminal.
//
// They live apart from main() so that the tests can link them on their own.
#pragma once

#include <string>
#include <vector>

// Writes one line per option to standard output, in list order, each opened
// by a carriage return and flushed on its own. The option at `selected` is
// marked and bold blue; every other one is indented by two spaces. An index
// outside the list marks nothing; an empty list writes nothing. Texts are
// written byte for byte.
void printOptions(std::vector<std::string> options, int selected);

// Brings `position` back into [low, high): below low gives high - 1, at or
// above high gives low, however far outside. With low == high the result is
// not a valid index.
int wrap(int position, int low, int high);

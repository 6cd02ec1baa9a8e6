// pickone's options from standard input, one a line, for a title given
// alone: all of the input is read before the menu appears.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether `fd` is open and is not a terminal (a pipe, a file, a socket,
// /dev/null): then a title alone takes its options from it.
[[nodiscard]] bool holdsLines(int fd);

// Reads `fd` to its end into `text`. A read cut short by a signal is made
// again, and a non-blocking `fd` with nothing in yet is waited for in poll,
// without using the processor. Returns 0, or the errno of the read that
// failed; `text` then holds what came before it.
[[nodiscard]] int readAll(int fd, std::string& text);

// The lines of `text` in order, as views into it. Each line feed ends a
// line and is not part of it; the last line needs none. An empty text has
// no line, and an empty line is an empty one. Every other byte (a carriage
// return, a NUL, invalid UTF-8) stays in its line.
std::vector<std::string_view> splitLines(std::string_view text);

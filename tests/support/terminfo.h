// The terminal descriptions' own strings, so that tests can tell curses'
// bytes apart from pickone's for any TERM.
#pragma once

#include <optional>
#include <string>

namespace terminfo {

// The string capability `name` (such as "cnorm") of terminal type `term`;
// nothing when the description lacks it or the type is unknown.
std::optional<std::string> capability(const std::string& term, const char* name);

// The xterm description's own string `name`, which curses writes for it;
// a test that asks for one xterm lacks fails, and gets a text no output
// holds.
std::string xterm(const char* name);

// The cursor-address sequence of terminal type `term` for the 0-based `row`
// and `column`; nothing when the description has none.
std::optional<std::string> cursorTo(const std::string& term, int row, int column);

// The text that follows the last `marker` in `out`; nothing without one.
std::string after(const std::string& out, const std::string& marker);

// Whether `out` holds xterm's `opening` with no `closing` after its last
// one: the cursor hidden and not shown again, the alternate screen entered
// and not left.
bool leftOpen(const std::string& out, const char* opening, const char* closing);

// What the terminal received after curses ended, for a run with TERM=`term`:
// on curses' last show-cursor sequence follow its leaving the alternate
// screen, a carriage return and its keypad reset (each one that the
// description has), then, after a choice, the result line, which is what
// this returns. Without one of them it returns a text saying which is
// missing, which no expected result line matches.
std::string afterEnd(const std::string& out, const std::string& term);

}  // namespace terminfo

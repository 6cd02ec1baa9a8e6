// The menu's options and title, gathered once before the session: given as
// arguments after the title, or else as the lines of standard input when
// that is not a terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams.h"

// What gatherOptions() makes. The options given are views into the
// arguments or into `piped`, so it is neither copied nor moved.
struct Gathered {
    Gathered() = default;
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;

    std::string piped;  // the bytes of standard input, when they held the options
    // The options as given, which the choice is written from byte for byte.
    std::vector<std::string_view> given;
    // The options and title as the menu shows them: text from outside is
    // shown to the terminal, never obeyed by it (menu.h).
    std::vector<std::string> options;
    std::string title;
    Input stdinWas = Input::mayHoldKeys;
};

// Gathers the options of `argv` into `into`, all of standard input read
// where it holds them (while it comes slowly, the terminal says so:
// reading.h). Returns the exit status where the run ends here, having said
// why: nothing to do (no title, no option), the options could not be read
// or made ready to show, or no terminal is left for the keys.
[[nodiscard]] std::optional<int> gatherOptions(int argc, char* argv[], Gathered& into);

// pickone: shows a title and options as a menu, lets the user move the
// highlight with the arrow keys and prints the option chosen with Enter.

#include <curses.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "menu.h"
#include "terminal.h"

namespace {

// Keys as the loop sees them: keypad translation stays off, so an arrow key
// arrives as ESC, '[' (or 'O' in application mode) and a final letter.
constexpr signed char kEscape = 27;
constexpr signed char kEnter = '\n';  // curses turns the terminal's CR into LF
constexpr signed char kUp = 'A';
constexpr signed char kDown = 'B';

constexpr const char* kCursorHome = "\033[H";

constexpr const char* kInputEnded = "pickone: input ended before a choice was made";
constexpr const char* kNotOurs =
    "pickone: cannot read the keys: the terminal belongs to another job";

constexpr int kNothingToDo = -1;  // exit status 255
constexpr int kNoChoice = 1;

void drawFrame(const std::string& title, const std::vector<std::string>& options, int selected) {
    readyForFrame();
    if (!title.empty()) {
        std::cout << title << std::endl;
    }
    printOptions(options, selected);
    std::printf("%s", kCursorHome);
}

// Neither the machine nor curses describes the terminal TERM names: which
// one that is, and the two ways out. A portable build names the terminals
// it describes itself.
void sayUnknownTerminal() {
#ifdef PICKONE_CARRIED_TERMINALS
    constexpr const char* kKnown = "one that pickone carries (" PICKONE_CARRIED_TERMINALS ")";
#else
    constexpr const char* kKnown = "one that the machine describes (toe -a lists them)";
#endif
    const char* const term = std::getenv("TERM");
    std::cerr << "pickone: no description of the terminal "
              << (term == nullptr || *term == '\0' ? "\"unknown\" (TERM is unset or empty)"
                                                   : "TERM=" + shown(term))
              << "; set TERM to " << kKnown
              << ", or install the machine's terminal descriptions (Debian: ncurses-base, "
                 "ncurses-term)"
              << std::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Without a title and at least one option there is nothing to choose.
    if (argc < 3) {
        std::cout << "Nothing to do" << std::endl;
        return kNothingToDo;
    }

    // The options as given, which the choice is written from byte for
    // byte, and as the menu shows them: text from outside is shown to the
    // terminal, never obeyed by it. Made once, as they never change.
    const std::vector<std::string_view> given(argv + 2, argv + argc);
    std::vector<std::string> options;
    options.reserve(given.size());
    for (const std::string_view option : given) {
        options.push_back(shown(option));
    }
    const std::string title = shown(argv[1]);
    const int count = static_cast<int>(options.size());
    int selected = 0;

    if (const int failure = beginSession()) {
        if (failure == kUnknownTerminal) {
            sayUnknownTerminal();
        } else {
            std::cerr << "pickone: cannot use the terminal: " << std::strerror(failure)
                      << std::endl;
        }
        return kNoChoice;
    }

    const auto redraw = [&] { drawFrame(title, options, selected); };
    signed char last = 0;
    do {
        redraw();

        int key = 0;
        KeyRead read = readKey(key, redraw);
        // Only the low byte counts: a key code of curses' own, such as the
        // resize event, then matches none of the keys below and only redraws.
        last = static_cast<signed char>(key);
        if (read == KeyRead::key && last == kEscape) {
            read = readKey(key, redraw);  // the second byte is not looked at
            if (read == KeyRead::key) {
                read = readKey(key, redraw);
            }
            last = static_cast<signed char>(key);
            if (last == kUp) {
                --selected;
            } else if (last == kDown) {
                ++selected;
            }
            // Curses' update point after a sequence: a resize read as its
            // last key has left the screen touched, and the clear that
            // follows is done here rather than over the next frame. With
            // nothing pending it writes nothing.
            refresh();
        }
        if (read != KeyRead::key) {
            endSession();
            std::cerr << (read == KeyRead::notOurs ? kNotOurs : kInputEnded) << std::endl;
            return kNoChoice;
        }
        selected = wrap(selected, 0, count);
    } while (last != kEnter);

    endSession();
    // Status 0 only once the whole line has reached standard output.
    const std::string chosen = std::string(given.at(static_cast<std::size_t>(selected))) + '\n';
    if (const int failure = writeAll(STDOUT_FILENO, chosen.data(), chosen.size())) {
        std::cerr << "pickone: cannot write the choice: " << std::strerror(failure) << std::endl;
        return kNoChoice;
    }
    return 0;
}

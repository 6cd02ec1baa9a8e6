// pickone: shows a title and options as a menu, lets the user move the
// highlight with the arrow keys and prints the option chosen with Enter.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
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

// Reads one command from the keys into `last`: a key's low byte, or an
// arrow's final byte, which `sequence` then says. A resize read as a key
// keeps only its low byte, which matches none of the keys and only redraws.
KeyRead readCommand(signed char& last, bool& sequence, const std::function<void()>& redraw) {
    for (;;) {
        int key = 0;
        KeyRead read = readKey(key, redraw);
        sequence = read == KeyRead::key && static_cast<signed char>(key) == kEscape;
        if (sequence) {
            read = readKey(key, redraw);  // the second byte is not looked at
            if (read == KeyRead::key) {
                read = readKey(key, redraw);
            }
        }
        // After a stop the frame is back, and the stop has dropped what
        // was typed before it: the rest of a sequence begun is gone, and
        // the next key starts a command of its own.
        if (read != KeyRead::resumed) {
            last = static_cast<signed char>(key);
            return read;
        }
    }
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
        if (failure == kTerminalOfAnotherJob) {
            std::cerr << kNotOurs << std::endl;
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

        bool sequence = false;
        const KeyRead read = readCommand(last, sequence, redraw);
        if (read == KeyRead::key && sequence) {
            if (last == kUp) {
                --selected;
            } else if (last == kDown) {
                ++selected;
            }
            // Curses' update point after a sequence, made only when the
            // screen has an update pending (a resize read as its last key
            // leaves it touched, and its clear is made here rather than over
            // the next frame), as readyForFrame() makes it. A deliberate
            // change from a refresh after every sequence: that one writes
            // nothing more, but curses ignores SIGTSTP while it runs, so a
            // Ctrl-Z typed just after an arrow key was lost with the keys
            // after it.
            readyForFrame();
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

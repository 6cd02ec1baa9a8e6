// pickone: shows a title and options as a menu, lets the user move the
// highlight with the arrow keys and prints the option chosen with Enter.

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "keys.h"
#include "menu.h"
#include "messages.h"
#include "options.h"
#include "session.h"

namespace {

// Keys as the loop sees them: keypad translation stays off, so an arrow key
// arrives as ESC, '[' (or 'O' in application mode) and a final letter.
constexpr signed char kEscape = 27;
constexpr signed char kEnter = '\n';  // curses turns the terminal's CR into LF
constexpr signed char kUp = 'A';
constexpr signed char kDown = 'B';

constexpr const char* kCursorHome = "\033[H";

void drawFrame(const std::string& title, const std::vector<std::string>& options, int selected);
KeyRead readCommand(signed char& last, bool& sequence, const std::function<void()>& redraw);
int writeChoice(std::string_view chosen);

}  // namespace

int main(int argc, char* argv[]) {
    // Alone, these words ask about pickone; with options they are titles.
    const std::string_view word = argc == 2 ? argv[1] : "";
    if (word == "--help" || word == "-h") {
        sayUsage();
        return 0;
    }
    if (word == "--version") {
        sayVersion();
        return 0;
    }

    Gathered menu;
    if (const std::optional<int> ended = gatherOptions(argc, argv, menu)) {
        return *ended;
    }
    const int count = static_cast<int>(menu.options.size());
    int selected = 0;

    const SessionStart start = beginSession(menu.stdinWas);
    if (start.failure != SessionStart::Failure::none) {
        saySessionFailure(start);
        return kNoChoice;
    }
    const auto redraw = [&] { drawFrame(menu.title, menu.options, selected); };
    try {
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
                // Curses' update point after a sequence, made only where an
                // update is pending (a resize read as the sequence's last
                // key): curses ignores SIGTSTP while it refreshes.
                readyForFrame();
            }
            if (read != KeyRead::key) {
                endSession();
                read == KeyRead::notOurs ? sayNotOurs() : sayInputEnded();
                return kNoChoice;
            }
            selected = wrap(selected, 0, count);
        } while (last != kEnter);
    } catch (const std::bad_alloc&) {
        // Each frame draws a copy of the options, which may find no memory.
        endSession();
        sayCannotShow();
        return kNoChoice;
    }
    endSession();
    return writeChoice(menu.given.at(static_cast<std::size_t>(selected)));
}

namespace {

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

// Status 0 only once the whole line has reached standard output.
int writeChoice(std::string_view chosen) {
    const std::string line = std::string(chosen) + '\n';
    if (const int failure = writeAll(STDOUT_FILENO, line.data(), line.size())) {
        sayCannotWrite(failure);
        return kNoChoice;
    }
    return 0;
}

}  // namespace

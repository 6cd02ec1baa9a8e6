// pickone: shows a title and options as a menu, lets the user move the
// highlight with the arrow keys and prints the option chosen with Enter.

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "pickone.h"

namespace {

// Keys as the loop sees them: keypad translation stays off, so an arrow key
// arrives as ESC, '[' (or 'O' in application mode) and a final letter.
constexpr signed char kEscape = 27;
constexpr signed char kEnter = '\n';  // curses turns the terminal's CR into LF
constexpr signed char kUp = 'A';
constexpr signed char kDown = 'B';

constexpr const char* kCursorHome = "\033[H";

constexpr int kNothingToDo = -1;  // exit status 255
constexpr int kNoChoice = 1;

// With standard output redirected (`choice=$(pickone ...)`), the menu runs on
// the controlling terminal and standard output is kept for the choice alone.
// Returns a descriptor holding the original standard output, or -1 when
// everything stays where it was.
int moveMenuToTerminal() {
    if (isatty(STDOUT_FILENO)) {
        return -1;
    }
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        return -1;  // no controlling terminal: the menu goes where it can
    }
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (saved >= 0) {
        dup2(tty, STDIN_FILENO);
        dup2(tty, STDOUT_FILENO);
    }
    close(tty);
    return saved;
}

void enterCurses() {
    initscr();
    cbreak();
    noecho();
    curs_set(0);
}

// The last frame's cursor-home sequence is still in the stream's buffer; it
// must reach the menu's screen, not the one endwin() brings back. Then
// standard output is put back where moveMenuToTerminal() found it.
void leaveCurses(int savedOutput) {
    std::fflush(stdout);
    endwin();
    if (savedOutput >= 0) {
        dup2(savedOutput, STDOUT_FILENO);
        close(savedOutput);
    }
}

// Reads one key; false when curses reports that input has ended or failed.
bool readKey(int& key) {
    key = wgetch(stdscr);
    return key != ERR;
}

void drawFrame(const std::string& title, const std::vector<std::string>& options, int selected) {
    if (!title.empty()) {
        std::cout << title << std::endl;
    }
    printOptions(options, selected);
    std::printf("%s", kCursorHome);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Without a title and at least one option there is nothing to choose.
    if (argc < 3) {
        std::cout << "Nothing to do" << std::endl;
        return kNothingToDo;
    }

    const std::vector<std::string> options(argv + 2, argv + argc);
    const int count = static_cast<int>(options.size());
    int selected = 0;

    const int savedOutput = moveMenuToTerminal();
    enterCurses();

    signed char last = 0;
    do {
        // Let curses do its own pending update first (the first one, and the
        // one after a resize, clear the screen) so that it cannot wipe the
        // frame drawn next. Such an update is pending exactly when the
        // standard screen is touched, which is the key read's own test.
        if (is_wintouched(stdscr)) {
            refresh();
        }
        drawFrame(argv[1], options, selected);

        int key = 0;
        bool ok = readKey(key);
        last = static_cast<signed char>(key);
        if (ok && last == kEscape) {
            ok = readKey(key) && readKey(key);  // the second byte is not looked at
            last = static_cast<signed char>(key);
            if (last == kUp) {
                --selected;
            } else if (last == kDown) {
                ++selected;
            }
            refresh();
        }
        if (!ok) {
            leaveCurses(savedOutput);
            std::cerr << "pickone: input ended before a choice was made" << std::endl;
            return kNoChoice;
        }
        selected = wrap(selected, 0, count);
    } while (last != kEnter);

    leaveCurses(savedOutput);
    std::cout << options.at(static_cast<std::size_t>(selected)) << std::endl;
    return 0;
}

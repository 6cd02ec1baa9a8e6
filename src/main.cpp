// pickone: shows a title and options as a menu, lets the user move the
// highlight with the arrow keys and prints the option chosen with Enter.

#include <curses.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "menu.h"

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

// --- Where the menu runs ----------------------------------------------------

// Puts `tty` on `fd` and returns a copy of what was there; -1, with `fd` left
// as it was, when no copy can be made.
int replaceWith(int fd, int tty) {
    const int saved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (saved >= 0 && tty != fd) {
        dup2(tty, fd);
    }
    return saved;
}

// Copies of the standard input and output that takeTerminal() moved aside,
// for leaveCurses() to put back; -1 where nothing moved.
struct Redirected {
    int input = -1;
    int output = -1;
};

// The keys come from the person at the terminal and the menu goes there,
// even with standard input or output redirected (`ls | pickone ...`,
// `choice=$(pickone ...)`): then both use the controlling terminal, standard
// input is never read, and standard output is kept for the choice alone.
// Without a controlling terminal everything stays where it was.
Redirected takeTerminal() {
    Redirected saved;
    const bool keysElsewhere = isatty(STDIN_FILENO) == 0;
    const bool menuElsewhere = isatty(STDOUT_FILENO) == 0;
    if (!keysElsewhere && !menuElsewhere) {
        return saved;
    }
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        return saved;
    }
    saved.input = replaceWith(STDIN_FILENO, tty);
    if (menuElsewhere) {
        saved.output = replaceWith(STDOUT_FILENO, tty);
    }
    if (tty > STDERR_FILENO) {  // else it took the place of a closed stream
        close(tty);
    }
    return saved;
}

void putBack(int fd, int saved) {
    if (saved >= 0) {
        dup2(saved, fd);
        close(saved);
    }
}

// --- Ctrl-\ and hangups -----------------------------------------------------
//
// Curses puts the terminal back on SIGINT and SIGTERM only. SIGQUIT (Ctrl-\,
// which cbreak mode leaves on) and SIGHUP would end the program with the
// terminal still in menu mode, so their handler does what curses' end would:
// it writes the terminal's own sequences for that (made beforehand, since
// terminfo cannot be used in a handler) and restores the saved modes, both
// with calls that are safe there, then ends the program by the same signal.

constexpr int kLeavingSignals[] = {SIGHUP, SIGQUIT};
struct sigaction beforeLeaving[2];  // the dispositions found at start

termios shellModes;
int shellModesFd = -1;  // -1: there are no terminal modes to restore

// Two copies of the closing bytes, so that a new one can be made while the
// handler may be reading the other.
char closingBytes[2][256];
std::size_t closingLength[2];
volatile std::sig_atomic_t closingCurrent = 0;

// All the names used here are string capabilities, so tigetstr() gives a
// string or, where the description lacks one, nothing.
void appendCapability(std::string& bytes, const char* name) {
    if (const char* value = tigetstr(name)) {
        bytes += value;
    }
}

// The bytes curses writes when it ends, for this terminal and its current
// size: the cursor to the bottom line, normal rendition, the cursor shown,
// the terminal's own screen back, column 1, the keypad in its normal mode.
void prepareClosingBytes() {
    std::string bytes;
    if (const char* move = tigetstr("cup")) {
        if (const char* bottom = tiparm(move, LINES - 1, 0)) {
            bytes += bottom;
        }
    }
    appendCapability(bytes, "sgr0");
    appendCapability(bytes, "cnorm");
    appendCapability(bytes, "rmcup");
    bytes += '\r';
    appendCapability(bytes, "rmkx");
    const int next = 1 - closingCurrent;
    closingLength[next] = std::min(bytes.size(), sizeof closingBytes[next]);
    std::memcpy(closingBytes[next], bytes.data(), closingLength[next]);
    closingCurrent = next;
}

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the terminal is gone; nothing more can be done for it
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

extern "C" void leaveOnSignal(int number) {
    const int at = closingCurrent;
    writeAll(STDOUT_FILENO, closingBytes[at], closingLength[at]);
    if (shellModesFd >= 0) {
        tcsetattr(shellModesFd, TCSANOW, &shellModes);
    }
    // End by the signal itself, so that the caller sees it (and a core dump
    // is made where the limits allow one).
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    // cppcheck-suppress unreachableCode ; in case the default action returns
    _exit(128 + number);
}

// Curses takes the modes from its output, or from standard error when
// standard output is not a terminal.
void saveShellModes() {
    const int fd = isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : STDERR_FILENO;
    if (tcgetattr(fd, &shellModes) == 0) {
        shellModesFd = fd;
    }
}

// A signal ignored at start (as under nohup) stays ignored.
void catchLeavingSignals() {
    prepareClosingBytes();
    struct sigaction leave {};
    leave.sa_handler = leaveOnSignal;
    sigfillset(&leave.sa_mask);
    for (std::size_t i = 0; i < std::size(kLeavingSignals); ++i) {
        sigaction(kLeavingSignals[i], nullptr, &beforeLeaving[i]);
        if (beforeLeaving[i].sa_handler != SIG_IGN) {
            sigaction(kLeavingSignals[i], &leave, nullptr);
        }
    }
}

// --- Ctrl-Z and fg ----------------------------------------------------------
//
// Curses stops the program on SIGTSTP and, once it is continued, takes the
// terminal back and repaints its own screen, which is empty. Its handler is
// wrapped to learn of the resume: without SA_RESTART, the key read it broke
// into then fails with EINTR instead of going on, and the loop draws.

struct sigaction cursesStop;
volatile std::sig_atomic_t resumed = 0;

extern "C" void stopThenNote(int number) {
    cursesStop.sa_handler(number);
    resumed = 1;
}

void noteResumes() {
    sigaction(SIGTSTP, nullptr, &cursesStop);
    if ((cursesStop.sa_flags & SA_SIGINFO) != 0 || cursesStop.sa_handler == SIG_DFL ||
        cursesStop.sa_handler == SIG_IGN) {
        return;  // curses does not handle it here: nothing to learn
    }
    struct sigaction wrapped = cursesStop;
    wrapped.sa_handler = stopThenNote;
    wrapped.sa_flags &= ~SA_RESTART;
    sigaction(SIGTSTP, &wrapped, nullptr);
}

// --- Curses mode ------------------------------------------------------------

void enterCurses() {
    saveShellModes();
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    catchLeavingSignals();
    noteResumes();
}

// The last frame's cursor-home sequence is still in the stream's buffer; it
// must reach the menu's screen, not the one endwin() brings back. A hangup
// or Ctrl-\ meanwhile waits until the terminal is back and then takes its
// normal course. Then the standard streams are the caller's again.
void leaveCurses(const Redirected& saved) {
    std::fflush(stdout);
    sigset_t leaving, before;
    sigemptyset(&leaving);
    for (const int number : kLeavingSignals) {
        sigaddset(&leaving, number);
    }
    sigprocmask(SIG_BLOCK, &leaving, &before);
    endwin();
    for (std::size_t i = 0; i < std::size(kLeavingSignals); ++i) {
        sigaction(kLeavingSignals[i], &beforeLeaving[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    putBack(STDIN_FILENO, saved.input);
    putBack(STDOUT_FILENO, saved.output);
    // A write cut short by a signal must not cost the result line.
    std::cout.clear();
}

void drawFrame(const std::string& title, const std::vector<std::string>& options, int selected) {
    // Let curses do its own pending update first (the first one, and the
    // one after a resize, clear the screen) so that it cannot wipe the
    // frame drawn next. Such an update is pending exactly when the
    // standard screen is touched, which is the key read's own test.
    if (is_wintouched(stdscr)) {
        refresh();
    }
    if (!title.empty()) {
        std::cout << title << std::endl;
    }
    printOptions(options, selected);
    std::printf("%s", kCursorHome);
}

// Reads one key. A read cut short by a signal is not the end of input and
// is made again; after a stop and resume the frame is drawn by `redraw`
// first. False only when input has really ended or failed.
template <typename Redraw>
bool readKey(int& key, const Redraw& redraw) {
    for (;;) {
        if (resumed != 0) {
            resumed = 0;
            std::cout.clear();  // a frame cut short by the stop is drawn anew
            std::clearerr(stdout);
            redraw();
        }
        errno = 0;
        key = wgetch(stdscr);
        if (key == KEY_RESIZE) {
            prepareClosingBytes();  // the bottom line has moved
        }
        if (key != ERR) {
            return true;
        }
        if (errno != EINTR && resumed == 0) {
            return false;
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

    const std::vector<std::string> options(argv + 2, argv + argc);
    const int count = static_cast<int>(options.size());
    int selected = 0;

    const Redirected saved = takeTerminal();
    enterCurses();

    const auto redraw = [&] { drawFrame(argv[1], options, selected); };
    signed char last = 0;
    do {
        redraw();

        int key = 0;
        bool ok = readKey(key, redraw);
        // Only the low byte counts: a key code of curses' own, such as the
        // resize event, then matches none of the keys below and only redraws.
        last = static_cast<signed char>(key);
        if (ok && last == kEscape) {
            ok = readKey(key, redraw) && readKey(key, redraw);  // the second byte is not looked at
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
        if (!ok) {
            leaveCurses(saved);
            std::cerr << "pickone: input ended before a choice was made" << std::endl;
            return kNoChoice;
        }
        selected = wrap(selected, 0, count);
    } while (last != kEnter);

    leaveCurses(saved);
    std::cout << options.at(static_cast<std::size_t>(selected)) << std::endl;
    return 0;
}

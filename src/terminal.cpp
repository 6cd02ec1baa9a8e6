#include "terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

// Last: it defines macros named after capabilities (lines, columns, ...).
#include <term.h>

namespace {

// --- Where the menu runs ----------------------------------------------------

// What beginSession() did to a standard stream.
struct Moved {
    bool toTerminal = false;  // the terminal was put there
    int saved = -1;           // a copy of what was there; -1: it was closed
};

Moved movedInput, movedOutput;

bool isClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Puts `tty` on `fd`, keeping a copy of what was there unless it was closed.
// Nothing moves when no copy can be made.
Moved moveTerminalOnto(int fd, int tty, bool closed) {
    Moved moved;
    if (!closed) {
        moved.saved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved.saved < 0) {
            return moved;
        }
    }
    if (tty != fd) {
        dup2(tty, fd);
    }
    moved.toTerminal = true;
    return moved;
}

void putBack(int fd, const Moved& moved) {
    if (!moved.toTerminal) {
        return;
    }
    if (moved.saved >= 0) {
        dup2(moved.saved, fd);
        close(moved.saved);
    } else {
        close(fd);  // it was closed: the choice must not reach the terminal instead
    }
}

// Asked before /dev/tty is opened, which would take the lowest closed one.
void takeTerminal() {
    const bool inputClosed = isClosed(STDIN_FILENO);
    const bool outputClosed = isClosed(STDOUT_FILENO);
    const bool keysElsewhere = isatty(STDIN_FILENO) == 0;
    const bool menuElsewhere = isatty(STDOUT_FILENO) == 0;
    if (!keysElsewhere && !menuElsewhere) {
        return;
    }
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        return;
    }
    movedInput = moveTerminalOnto(STDIN_FILENO, tty, inputClosed);
    if (menuElsewhere) {
        movedOutput = moveTerminalOnto(STDOUT_FILENO, tty, outputClosed);
    }
    if (tty > STDERR_FILENO) {  // else it sits where a closed stream was
        close(tty);
    }
}

// --- Signals ----------------------------------------------------------------
//
// Everything a signal handler touches is in this section, and the handlers
// call only async-signal-safe functions (write, tcsetattr, sigaction,
// sigprocmask, raise) besides curses' own SIGTSTP handler.

// Signals whose default action ends the program, real-time ones aside.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                           SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                           SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                           SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

template <typename Visit>
void forEachEnding(const Visit& visit) {
    for (const int number : kEnding) {
        visit(number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        visit(number);
    }
}

// The ending signals and the two that curses handles besides: all that the
// session may change, and blocks while it enters or leaves curses mode.
sigset_t sessionSignals() {
    sigset_t set;
    sigemptyset(&set);
    forEachEnding([&](int number) { sigaddset(&set, number); });
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGWINCH);
    return set;
}

// Those that curses takes over when it finds them at their default action;
// they are left to it, and put back as found when the session ends.
constexpr int kCursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};
struct sigaction cursesFound[std::size(kCursesSignals)];

bool cursesTakes(int number) {
    return std::find(std::begin(kCursesSignals), std::end(kCursesSignals), number) !=
           std::end(kCursesSignals);
}

// Whether the terminal is the menu's; once it is given back, the handler
// only ends the program, as the default action would.
volatile std::sig_atomic_t inSession = 0;

termios shellModes;
int shellModesFd = -1;  // -1: there are no terminal modes to restore

// The closing bytes, in two copies: a handler may interrupt the making of
// a new one, and then reads the other, whole. closingCurrent is published
// only once the copy it names is complete.
char closingBytes[2][256];
std::size_t closingLength[2];
volatile std::sig_atomic_t closingCurrent = 0;

// A capability the description has: neither absent nor cancelled, which
// curses marks with a null pointer and with (char*)-1.
bool present(const char* capability) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

void append(std::string& bytes, const char* capability) {
    if (present(capability)) {
        bytes += capability;
    }
}

// What curses writes when it ends, for this terminal and its current size:
// the cursor to the bottom line, normal rendition, the cursor shown, the
// terminal's own screen back, column 1, the keypad in its normal mode.
void prepareClosingBytes() {
    std::string bytes;
    if (present(cursor_address)) {
        append(bytes, tiparm(cursor_address, LINES - 1, 0));
    }
    append(bytes, exit_attribute_mode);
    append(bytes, cursor_normal);
    append(bytes, exit_ca_mode);
    bytes += '\r';
    append(bytes, keypad_local);
    const int next = 1 - closingCurrent;
    closingLength[next] = std::min(bytes.size(), sizeof closingBytes[next]);
    std::memcpy(closingBytes[next], bytes.data(), closingLength[next]);
    std::atomic_signal_fence(std::memory_order_release);
    closingCurrent = next;
}

// Does what curses' end would, then ends the program by the same signal,
// so that the caller sees it (and a core dump is made where the limits
// allow one).
void leaveOnSignal(int number) {
    if (inSession != 0) {
        const int at = closingCurrent;
        std::atomic_signal_fence(std::memory_order_acquire);
        writeAll(STDOUT_FILENO, closingBytes[at], closingLength[at]);
        if (shellModesFd >= 0) {
            tcsetattr(shellModesFd, TCSANOW, &shellModes);
        }
    }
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

// Every ending signal at its default action, of those curses takes or of
// the others, gets leaveOnSignal. One that is ignored, or has a handler of
// this process's own (a sanitizer's), is put back at once: installing
// returns what was there, one call for each signal.
void catchEndingSignals(bool ofCurses) {
    struct sigaction leave {};
    leave.sa_handler = leaveOnSignal;
    sigfillset(&leave.sa_mask);
    forEachEnding([&](int number) {
        if (cursesTakes(number) != ofCurses) {
            return;
        }
        struct sigaction found {};
        sigaction(number, &leave, &found);
        if ((found.sa_flags & SA_SIGINFO) != 0 || found.sa_handler != SIG_DFL) {
            sigaction(number, &found, nullptr);
        }
    });
}

// Curses stops the program on SIGTSTP and, once it is continued, takes the
// terminal back and repaints its own screen, which is empty. Its handler is
// wrapped to learn of the resume: without SA_RESTART, the key read it broke
// into then fails instead of going on, and readKey() draws.
struct sigaction cursesStop;
volatile std::sig_atomic_t resumed = 0;

void stopThenNote(int number) {
    const int interrupted = errno;
    cursesStop.sa_handler(number);
    resumed = 1;
    errno = interrupted;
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

// --- Keys -------------------------------------------------------------------

// What the key source is doing, asked after curses reported no key: a read
// cut short by a signal, a stop or a resize looks the same to curses as
// the end of the input.
enum class Source {
    waiting,  // nothing to read, nothing gone: wait for a key
    ended,    // readable with nothing to read: the end of file
    gone,     // hung up or failed
};

Source sourceState(int fd) {
    pollfd source{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&source, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return Source::gone;
    }
    if (ready == 0) {
        return Source::waiting;
    }
    int waiting = 0;
    if ((source.revents & POLLIN) != 0 && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
        return Source::waiting;  // a key is there to be read
    }
    return (source.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Source::gone : Source::ended;
}

// Whether the keys come from a terminal, which sends SIGHUP when it goes.
bool keysFromTerminal = false;

}  // namespace

int writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

void beginSession() {
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], nullptr, &cursesFound[i]);
    }
    takeTerminal();
    keysFromTerminal = isatty(STDIN_FILENO) != 0;
    saveShellModes();
    catchEndingSignals(false);  // no handler runs before the closing bytes are made
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    prepareClosingBytes();
    catchEndingSignals(true);  // those curses left at their default
    noteResumes();
    inSession = 1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void readyForFrame() {
    std::cout.clear();
    // Such an update is pending exactly when the standard screen is
    // touched, which is the key read's own test.
    if (is_wintouched(stdscr)) {
        refresh();
    }
}

bool readKey(int& key, const std::function<void()>& redraw) {
    for (;;) {
        if (resumed != 0) {
            resumed = 0;
            redraw();
        }
        key = wgetch(stdscr);
        if (key == KEY_RESIZE) {
            prepareClosingBytes();  // the bottom line has moved
        }
        if (key != ERR) {
            return true;
        }
        if (resumed != 0) {
            continue;
        }
        const Source source = sourceState(STDIN_FILENO);
        if (source == Source::gone && keysFromTerminal) {
            // The terminal wakes its readers before it sends the hangup, so
            // the failed read can come first: end by the hangup all the same
            // (ignored under nohup, and then the input has ended).
            raise(SIGHUP);
        }
        if (source != Source::waiting) {
            return false;
        }
    }
}

void endSession() {
    std::fflush(stdout);
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    endwin();
    inSession = 0;
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], &cursesFound[i], nullptr);
    }
    putBack(STDIN_FILENO, movedInput);
    putBack(STDOUT_FILENO, movedOutput);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

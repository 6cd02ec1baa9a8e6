#include "session.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "keys.h"
#include "signals.h"

namespace {

// What beginSession() opens the keys with, before curses begins: the
// stream curses reads them from.
FILE* keysForCurses = nullptr;

SessionStart useTerminal(Input stdinWas, const sigset_t& before);
SessionStart windowToDrawIn();
int roomForCurses();
bool drawsOnAnotherJob(const sigset_t& mask);
void makeMenuBlocking();
void enterCursesMode();

}  // namespace

SessionStart beginSession(Input stdinWas) {
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    const SessionStart start = useTerminal(stdinWas, before);
    if (start.failure != SessionStart::Failure::none) {
        giveUpKeys();
        giveTerminalBack();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return start;
    }
    makeMenuBlocking();
    saveShellModes();
    catchEndingSignals();
    // initscr(), but for its ending the program when curses knows no such
    // terminal: then everything done above is undone.
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        term = "unknown";
    }
    if (newterm(term, stdout, keysForCurses) == nullptr) {
        releaseEndingSignals();
        forgetShellModes();
        restoreMenuFlags();
        giveUpKeys();
        giveTerminalBack();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return {SessionStart::Failure::unknownTerminal};
    }
    enterCursesMode();
    catchSessionSignals();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return start;
}

void readyForFrame() {
    std::cout.clear();
    // Such an update is pending exactly when the standard screen is
    // touched, which is the key read's own test.
    if (is_wintouched(stdscr)) {
        updateScreen();
    }
}

void endSession() {
    std::fflush(stdout);
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    releaseJobSignals();
    endwin();
    restoreMenuFlags();
    releaseSignals();
    closeKeys();
    giveTerminalBack();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

namespace {

// Puts the terminal in place and checks that curses can start on it, with
// the keys' own descriptor where one can be opened; that one is given up
// rather than the room curses needs, and the keys are then read from
// standard input.
SessionStart useTerminal(Input stdinWas, const sigset_t& before) {
    if (const int failure = takeTerminal(stdinWas)) {
        return {SessionStart::Failure::cannotUse, failure};
    }
    keysForCurses = openKeys();
    int failure = roomForCurses();
    if (failure != 0 && keysForCurses != stdin) {
        giveUpKeys();
        keysForCurses = stdin;
        failure = roomForCurses();
    }
    if (failure != 0) {
        return {SessionStart::Failure::cannotUse, failure};
    }
    if (drawsOnAnotherJob(before)) {
        return {SessionStart::Failure::terminalOfAnotherJob};
    }
    return windowToDrawIn();
}

// LINES or COLUMNS where it holds a number that curses takes, as it reads
// them: strtol's, above 0, within an int, with nothing after it; else -1.
// Past a long, strtol gives LONG_MAX, which a 32-bit int holds.
long sizeFromEnvironment(const char* name) {
    const char* const value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return -1;
    }
    char* end = nullptr;
    const long number = std::strtol(value, &end, 0);
    if (*end != '\0' || number <= 0 || number > INT_MAX) {
        return -1;
    }
    return number;
}

// The window's size as curses takes it: LINES and COLUMNS over the
// terminal's own.
SessionStart windowToDrawIn() {
    SessionStart window;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        window.windowRows = size.ws_row;
        window.windowColumns = size.ws_col;
    }
    if (const long high = sizeFromEnvironment("LINES"); high > 0) {
        window.windowRows = high;
    }
    if (const long wide = sizeFromEnvironment("COLUMNS"); wide > 0) {
        window.windowColumns = wide;
    }
    if (window.windowRows > kMostRowsOrColumns || window.windowColumns > kMostRowsOrColumns ||
        window.windowRows * window.windowColumns > kMostCells) {
        window.failure = SessionStart::Failure::windowTooLarge;
    }
    return window;
}

// Curses reads the terminal's description through a descriptor of its
// own, and with none left fails as if it knew no such terminal: told
// here, the real reason is given. Returns 0, or that errno.
int roomForCurses() {
    for (const int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
        const int spare = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (spare >= 0) {
            close(spare);
            return 0;
        }
        if (errno == EMFILE) {
            return errno;
        }
    }
    return 0;
}

// Whether the menu's terminal has another job in its foreground and lets
// this one write all the same (SIGTTOU ignored or held): the menu would be
// drawn on that job's screen. With SIGTTOU at its default, curses' first
// change of the modes stops the program instead, as job control means,
// and it goes on after `fg`.
bool drawsOnAnotherJob(const sigset_t& mask) {
    const pid_t foreground = tcgetpgrp(STDOUT_FILENO);
    if (foreground <= 0 || foreground == getpgrp()) {
        return false;
    }
    struct sigaction found {};
    sigaction(SIGTTOU, nullptr, &found);
    return sigismember(&mask, SIGTTOU) == 1 ||
           ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN);
}

// A menu terminal left non-blocking (by another program sharing its open
// file) would drop the bytes of a frame that it has no room for: it is
// blocking for the session, and non-blocking again after it.
void makeMenuBlocking() {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (isatty(STDOUT_FILENO) != 0 && flags >= 0 && (flags & O_NONBLOCK) != 0 &&
        fcntl(STDOUT_FILENO, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        saveMenuFlags(flags);
    }
}

// Character at a time, no echo, the cursor hidden; and what the handlers
// need to give the terminal back and take it again.
void enterCursesMode() {
    def_prog_mode();
    cbreak();
    noecho();
    curs_set(0);
    // The key read never waits in curses, where a stop that lands just as
    // it begins would leave the menu blank after `fg`: readKey() waits in
    // ppoll, which looks at the stop.
    nodelay(stdscr, TRUE);
    keepTypedKeysWhereNeeded();
    saveProgramModes();
    prepareClosingBytes();
    prepareOpeningBytes();
}

}  // namespace

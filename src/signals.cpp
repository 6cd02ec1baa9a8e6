#include "signals.h"

#include <curses.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include "menu.h"

// Last: it defines macros named after capabilities (lines, columns, ...).
#include <term.h>

namespace {

// Those that curses takes over when it finds them at their default action;
// they are left to it, and put back as found when the session ends.
constexpr int kCursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};

// Those that job control brings besides SIGTSTP, handled here when found
// at their default action: a continue, which may follow a stop that no
// handler saw (SIGSTOP), and the stops of a job that uses a terminal it
// does not own.
constexpr int kJobSignals[] = {SIGCONT, SIGTTIN, SIGTTOU};

// All that the signal handlers read, and the only state they read. A field
// the program changes while a handler may run is a volatile sig_atomic_t,
// or is published through one.
struct ForHandlers {
    // Whether the terminal is the menu's; once it is given back, the
    // handler only ends the program, as the default action would.
    volatile std::sig_atomic_t inSession = 0;
    // Left for the key read: a resume after a stop, a resize, a continue.
    volatile std::sig_atomic_t resumed = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    // The handlers that the wrappers call.
    struct sigaction cursesStop {};
    struct sigaction cursesResize {};
    struct sigaction cursesInterrupt {};
    struct sigaction cursesTerminate {};
    // The handler of SIGTTIN and SIGTTOU, installed again after each stop.
    struct sigaction jobStop {};

    termios shellModes{};
    int shellModesFd = -1;  // -1: there are no terminal modes to restore
    // The modes the session runs in, put back after a stop that this
    // module makes itself.
    termios programModes{};
    volatile std::sig_atomic_t programModesSaved = 0;
    // Set while the terminal is given back for a stop by SIGTTIN or
    // SIGTTOU, until it is taken again.
    volatile std::sig_atomic_t givenBack = 0;
    // The file status flags of the menu's terminal, when the session has
    // made it blocking; -1: nothing to put back.
    volatile std::sig_atomic_t menuFlags = -1;
    // Where the keys are read, and whether the keys typed ahead are thrown
    // away at a stop or an ending.
    volatile std::sig_atomic_t keysFd = STDIN_FILENO;
    volatile std::sig_atomic_t flushKeys = 0;

    // The closing bytes, in two copies: a handler may interrupt the making
    // of a new one, and then reads the other, whole. closingCurrent is
    // published only once the copy it names is complete.
    char closingBytes[2][256]{};
    std::size_t closingLength[2]{};
    volatile std::sig_atomic_t closingCurrent = 0;
    // What takes the terminal again after a stop that gave it back.
    char openingBytes[128]{};
    std::size_t openingLength = 0;
};

ForHandlers shared;

// What the session found, to put back as it ends; no handler reads it.
struct sigaction cursesFound[std::size(kCursesSignals)]{};
struct sigaction jobFound[std::size(kJobSignals)]{};

// Signals whose default action ends the program, real-time ones aside.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                           SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                           SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                           SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

template <typename Visit>
void forEachEnding(const Visit& visit);
bool cursesTakes(int number);
void catchEndingSignalsOf(bool ofCurses);
void catchJobSignals();
void wrapCurses(int number, struct sigaction& cursesOwn, void (*wrapper)(int), bool restartReads);
bool present(const char* capability);
void append(std::string& bytes, const char* capability);

// The handlers, and what they share.
void leaveOnSignal(int number);
void stopThenNote(int number);
void resizeThenNote(int number);
void restoreThenEnd(int number);
void stopForJobControl(int number);
void continueThenNote(int number);
void flushTypedAhead();
void giveTerminalAsCursesWould();
void takeTerminalAgain();
void discardPendingContinue();

}  // namespace

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    forEachEnding([&](int number) { sigaddset(&set, number); });
    return set;
}

sigset_t sessionSignals() {
    sigset_t set = endingSignals();
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGCONT);
    return set;
}

void actAsByDefault(int number) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

// --- What the handlers restore -----------------------------------------------

// Curses takes the modes from its output, or from standard error when
// standard output is not a terminal.
void saveShellModes() {
    const int fd = isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : STDERR_FILENO;
    if (tcgetattr(fd, &shared.shellModes) == 0) {
        shared.shellModesFd = fd;
    }
}

void forgetShellModes() { shared.shellModesFd = -1; }

void saveProgramModes() {
    if (shared.shellModesFd >= 0 && tcgetattr(shared.shellModesFd, &shared.programModes) == 0) {
        shared.programModesSaved = 1;
    }
}

void saveMenuFlags(int flags) { shared.menuFlags = flags; }

void restoreMenuFlags() {
    if (shared.menuFlags >= 0) {
        fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(shared.menuFlags));
        shared.menuFlags = -1;
    }
}

void useKeys(int fd, bool flushAtStops) {
    shared.keysFd = fd;
    shared.flushKeys = flushAtStops ? 1 : 0;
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
    const int next = 1 - shared.closingCurrent;
    shared.closingLength[next] = std::min(bytes.size(), sizeof shared.closingBytes[next]);
    std::memcpy(shared.closingBytes[next], bytes.data(), shared.closingLength[next]);
    std::atomic_signal_fence(std::memory_order_release);
    shared.closingCurrent = next;
}

// The alternate screen, where the description has one, and the cursor
// hidden; the key read then clears the screen and draws the frame.
void prepareOpeningBytes() {
    std::string bytes;
    append(bytes, enter_ca_mode);
    append(bytes, cursor_invisible);
    shared.openingLength = std::min(bytes.size(), sizeof shared.openingBytes);
    std::memcpy(shared.openingBytes, bytes.data(), shared.openingLength);
}

// --- Installing and putting back ---------------------------------------------

// The dispositions curses will find are kept first, to be put back as the
// session ends. No handler runs before the closing bytes are made.
void catchEndingSignals() {
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], nullptr, &cursesFound[i]);
    }
    catchEndingSignalsOf(false);
}

void releaseEndingSignals() {
    forEachEnding([](int number) {
        struct sigaction found {};
        sigaction(number, nullptr, &found);
        if (!cursesTakes(number) && (found.sa_flags & SA_SIGINFO) == 0 &&
            found.sa_handler == leaveOnSignal) {
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            sigemptyset(&byDefault.sa_mask);
            sigaction(number, &byDefault, nullptr);
        }
    });
}

void catchSessionSignals() {
    catchEndingSignalsOf(true);  // those curses left at their default
    // Without SA_RESTART, a key read that a stop broke into fails instead
    // of going on, and the key read draws.
    wrapCurses(SIGTSTP, shared.cursesStop, stopThenNote, false);
    wrapCurses(SIGWINCH, shared.cursesResize, resizeThenNote, true);
    if (shared.menuFlags >= 0 || shared.flushKeys != 0) {
        wrapCurses(SIGINT, shared.cursesInterrupt, restoreThenEnd, true);
        wrapCurses(SIGTERM, shared.cursesTerminate, restoreThenEnd, true);
    }
    catchJobSignals();
    shared.inSession = 1;
}

void releaseJobSignals() {
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i) {
        sigaction(kJobSignals[i], &jobFound[i], nullptr);
    }
}

void releaseSignals() {
    shared.inSession = 0;
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], &cursesFound[i], nullptr);
    }
}

// --- What the key read learns ------------------------------------------------

HeldStops::HeldStops() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTSTP);
    sigaddset(&stops, SIGWINCH);
    sigaddset(&stops, SIGCONT);
    sigprocmask(SIG_BLOCK, &stops, &before_);
}

void HeldStops::release() {
    if (held_) {
        held_ = false;
        sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
}

bool takeResumed(bool& continued) {
    if (shared.resumed == 0) {
        return false;
    }
    shared.resumed = 0;
    continued = shared.continued != 0;
    shared.continued = 0;
    return true;
}

bool stopOrResizeNoted() { return shared.resumed != 0 || shared.resized != 0; }

void forgetResize() { shared.resized = 0; }

int keysDescriptor() { return shared.keysFd; }

bool ownsTerminal() {
    const pid_t foreground = tcgetpgrp(STDOUT_FILENO);
    return foreground > 0 && foreground == getpgrp();
}

void updateScreen() {
    const HeldStops held;
    refresh();
}

namespace {

template <typename Visit>
void forEachEnding(const Visit& visit) {
    for (const int number : kEnding) {
        visit(number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        visit(number);
    }
}

bool cursesTakes(int number) {
    return std::find(std::begin(kCursesSignals), std::end(kCursesSignals), number) !=
           std::end(kCursesSignals);
}

// Every ending signal at its default action, of those curses takes or of
// the others, gets leaveOnSignal. One that is ignored, or has a handler of
// this process's own (a sanitizer's), is put back at once: installing
// returns what was there, one call for each signal.
void catchEndingSignalsOf(bool ofCurses) {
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

// SIGCONT, SIGTTIN and SIGTTOU, where found at their default action.
void catchJobSignals() {
    // Without SA_RESTART, as for SIGTSTP: a key wait that they broke into
    // ends, and the key read draws (the kernel never restarts ppoll, but an
    // emulator may).
    struct sigaction continued {};
    continued.sa_handler = continueThenNote;
    sigemptyset(&continued.sa_mask);
    shared.jobStop.sa_handler = stopForJobControl;
    sigfillset(&shared.jobStop.sa_mask);
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i) {
        const int number = kJobSignals[i];
        sigaction(number, nullptr, &jobFound[i]);
        const struct sigaction& found = jobFound[i];
        if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_DFL) {
            sigaction(number, number == SIGCONT ? &continued : &shared.jobStop, nullptr);
        }
    }
}

// Wraps curses' handler of `number`, kept in `cursesOwn`, in `wrapper`;
// nothing is wrapped where curses did not take the signal.
void wrapCurses(int number, struct sigaction& cursesOwn, void (*wrapper)(int), bool restartReads) {
    sigaction(number, nullptr, &cursesOwn);
    if ((cursesOwn.sa_flags & SA_SIGINFO) != 0 || cursesOwn.sa_handler == SIG_DFL ||
        cursesOwn.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction wrapped = cursesOwn;
    wrapped.sa_handler = wrapper;
    if (!restartReads) {
        wrapped.sa_flags &= ~SA_RESTART;
    }
    sigaction(number, &wrapped, nullptr);
}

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

// --- The handlers ------------------------------------------------------------

// Does what curses' end would, then ends the program by the same signal,
// so that the caller sees it (and a core dump is made where the limits
// allow one).
void leaveOnSignal(int number) {
    if (shared.inSession != 0) {
        giveTerminalAsCursesWould();
        restoreMenuFlags();
    }
    actAsByDefault(number);
    // cppcheck-suppress unreachableCode ; in case the default action returns
    _exit(128 + number);
}

// Curses stops the program on SIGTSTP and, once it is continued, takes the
// terminal back and repaints its own screen, which is empty; on SIGWINCH
// it notes the new size for the next key read. Both handlers are wrapped,
// so that the key read learns of them even when no read was under way.
void stopThenNote(int number) {
    const int interrupted = errno;
    flushTypedAhead();
    shared.cursesStop.sa_handler(number);
    shared.resumed = 1;
    errno = interrupted;
}

void resizeThenNote(int number) {
    const int interrupted = errno;
    shared.cursesResize.sa_handler(number);
    shared.resized = 1;
    errno = interrupted;
}

// Curses ends the program on SIGINT and SIGTERM, with _exit() once it has
// given the terminal back: the terminal's file status flags go back first,
// and the keys typed ahead are thrown away.
void restoreThenEnd(int number) {
    flushTypedAhead();
    restoreMenuFlags();
    (number == SIGINT ? shared.cursesInterrupt : shared.cursesTerminate).sa_handler(number);
}

// Sent to a job in the foreground, the terminal is given back first and
// taken again once continued; a job in the background (whose use of the
// terminal the kernel stops) has nothing of the terminal to give back.
void stopForJobControl(int number) {
    const int interrupted = errno;
    if (shared.inSession != 0 && shared.givenBack == 0 && ownsTerminal()) {
        giveTerminalAsCursesWould();
        shared.givenBack = 1;
    }
    actAsByDefault(number);
    // Continued; or not stopped at all, as in an orphaned process group.
    sigaction(number, &shared.jobStop, nullptr);
    // The SIGCONT that ended the stop waits until this handler returns, and
    // maybe longer, where the key read holds it: noted here instead, it
    // cannot ask for a second redraw after the first.
    discardPendingContinue();
    takeTerminalAgain();
    shared.continued = 1;
    errno = interrupted;
}

// Setting a pending signal's action to SIG_IGN discards it; the action is
// put back at once.
void discardPendingContinue() {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction found {};
    sigaction(SIGCONT, &ignored, &found);
    sigaction(SIGCONT, &found, nullptr);
}

// The key read puts the session's modes back, a shell's may be there after
// a SIGSTOP, and draws the frame again whole. Not here: a continue also
// lands inside curses' own resume after SIGTSTP, which takes the modes it
// finds then as the shell's.
void continueThenNote(int /*number*/) {
    shared.continued = 1;
    shared.resumed = 1;
}

void flushTypedAhead() {
    if (shared.flushKeys != 0) {
        tcflush(shared.keysFd, TCIFLUSH);
    }
}

// The terminal as curses' end leaves it: its closing bytes, then the
// shell's modes. Nothing is left to do if a step fails.
void giveTerminalAsCursesWould() {
    flushTypedAhead();
    const int at = shared.closingCurrent;
    std::atomic_signal_fence(std::memory_order_acquire);
    static_cast<void>(writeAll(STDOUT_FILENO, shared.closingBytes[at], shared.closingLength[at]));
    if (shared.shellModesFd >= 0) {
        tcsetattr(shared.shellModesFd, TCSANOW, &shared.shellModes);
    }
}

// The session's modes back, and, after a stop that gave the terminal back,
// its alternate screen and hidden cursor; only where the job owns the
// terminal: one continued in the background takes it once in the
// foreground.
void takeTerminalAgain() {
    if (shared.inSession == 0 || !ownsTerminal()) {
        return;
    }
    if (shared.givenBack != 0) {
        static_cast<void>(writeAll(STDOUT_FILENO, shared.openingBytes, shared.openingLength));
        shared.givenBack = 0;
    }
    if (shared.programModesSaved != 0 && shared.shellModesFd >= 0) {
        tcsetattr(shared.shellModesFd, TCSANOW, &shared.programModes);
    }
    shared.resumed = 1;
}

}  // namespace

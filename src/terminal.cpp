#include "terminal.h"

#include "streams.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

// Last: it defines macros named after capabilities (lines, columns, ...).
#include <term.h>

namespace {

// Those that curses takes over when it finds them at their default action;
// they are left to it, and put back as found when the session ends.
constexpr int kCursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};

// --- The session's state ----------------------------------------------------

// All that the signal handlers read, and the only state they read. A field
// the program changes while a handler may run is a volatile sig_atomic_t,
// or is published through one.
struct ForHandlers {
    // Whether the terminal is the menu's; once it is given back, the
    // handler only ends the program, as the default action would.
    volatile std::sig_atomic_t inSession = 0;
    // Set by the wrapped curses handlers: a resume after a stop, a resize.
    volatile std::sig_atomic_t resumed = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;  // by SIGCONT, which may follow any stop
    // The handlers that those wrappers call.
    struct sigaction cursesStop {};
    struct sigaction cursesResize {};
    struct sigaction cursesInterrupt {};
    struct sigaction cursesTerminate {};

    termios shellModes{};
    int shellModesFd = -1;  // -1: there are no terminal modes to restore
    // The modes the session runs in, put back after a stop that this
    // module makes itself, or after a continue that follows another
    // program's change of them (a shell's, after SIGSTOP).
    termios programModes{};
    volatile std::sig_atomic_t programModesSaved = 0;
    // Set while the terminal is given back for a stop by SIGTTIN or
    // SIGTTOU, until it is taken again.
    volatile std::sig_atomic_t givenBack = 0;

    // Where the keys are read, and whether the keys typed ahead are thrown
    // away at a stop or an ending: where the session has set the terminal's
    // NOFLSH, its stop and interrupt keys no longer do it themselves.
    volatile std::sig_atomic_t keysFd = STDIN_FILENO;
    volatile std::sig_atomic_t flushKeys = 0;
    // The file status flags of the menu's terminal, when the session has
    // made it blocking (see beginSession()); -1: nothing to put back.
    volatile std::sig_atomic_t menuFlags = -1;

    // The closing bytes, in two copies: a handler may interrupt the making
    // of a new one, and then reads the other, whole. closingCurrent is
    // published only once the copy it names is complete.
    char closingBytes[2][256]{};
    std::size_t closingLength[2]{};
    volatile std::sig_atomic_t closingCurrent = 0;
    // What takes the terminal again after such a stop: the alternate
    // screen and the hidden cursor. The screen is cleared and the frame
    // drawn again by the next readKey().
    char openingBytes[128]{};
    std::size_t openingLength = 0;
    // The handler of SIGTTIN and SIGTTOU, installed again after each stop.
    struct sigaction jobStop {};
};

// Those that job control brings besides SIGTSTP, handled by this module
// when found at their default action: a continue, which may follow a stop
// that no handler saw (SIGSTOP), and the stops of a job that uses a
// terminal it does not own.
constexpr int kJobSignals[] = {SIGCONT, SIGTTIN, SIGTTOU};

struct SessionState {
    ForHandlers handlers;  // read by the signal handlers
    struct sigaction cursesFound[std::size(kCursesSignals)]{};
    struct sigaction jobFound[std::size(kJobSignals)]{};
    bool stdinIsTerminal = false;  // the keys' terminal, which sends SIGHUP when it goes
    FILE* keys = nullptr;          // the keys' own descriptor, as curses reads it
};

SessionState state;
ForHandlers& shared = state.handlers;

// --- Signals ----------------------------------------------------------------
//
// Everything a signal handler touches is in ForHandlers above and in this
// section, and the handlers call only async-signal-safe functions (write,
// poll, tcsetattr, sigaction, sigprocmask, raise) besides curses' own
// SIGTSTP and SIGWINCH handlers.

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
    sigaddset(&set, SIGCONT);
    return set;
}

bool cursesTakes(int number) {
    return std::find(std::begin(kCursesSignals), std::end(kCursesSignals), number) !=
           std::end(kCursesSignals);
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

// What takes the terminal again after a stop that gave it back: the
// alternate screen, where the description has one, and the cursor hidden.
void prepareOpeningBytes() {
    std::string bytes;
    append(bytes, enter_ca_mode);
    append(bytes, cursor_invisible);
    shared.openingLength = std::min(bytes.size(), sizeof shared.openingBytes);
    std::memcpy(shared.openingBytes, bytes.data(), shared.openingLength);
}

// Makes the menu's terminal non-blocking again where the session made it
// blocking, and forgets that it did. Safe in a signal handler.
void restoreMenuFlags() {
    if (shared.menuFlags >= 0) {
        fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(shared.menuFlags));
        shared.menuFlags = -1;
    }
}

// Throws away the keys typed ahead, where the terminal's NOFLSH keeps its
// own stop and interrupt keys from doing it. Safe in a signal handler.
void flushTypedAhead() {
    if (shared.flushKeys != 0) {
        tcflush(shared.keysFd, TCIFLUSH);
    }
}

// Leaves the terminal as curses' end would: its closing bytes, then the
// shell's modes. Safe in a signal handler; nothing is left to do if a step
// fails.
void giveTerminalAsCursesWould() {
    flushTypedAhead();
    const int at = shared.closingCurrent;
    std::atomic_signal_fence(std::memory_order_acquire);
    static_cast<void>(writeAll(STDOUT_FILENO, shared.closingBytes[at], shared.closingLength[at]));
    if (shared.shellModesFd >= 0) {
        tcsetattr(shared.shellModesFd, TCSANOW, &shared.shellModes);
    }
}

// Whether this program's job is the terminal's foreground, where it may
// change the modes and draw without stopping or disturbing another job.
bool ownsTerminal() {
    const pid_t foreground = tcgetpgrp(STDOUT_FILENO);
    return foreground > 0 && foreground == getpgrp();
}

// Puts the session's modes back, and, after a stop that gave the terminal
// back, its alternate screen and hidden cursor; the next readKey() clears
// the screen and draws the frame. Only where the job owns the terminal: a
// job continued in the background takes it once it is brought to the
// foreground. Safe in a signal handler.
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

// Gives `number` its default action and lets it in, then sends it: the
// program ends, or stops until continued.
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

// SIGTTIN and SIGTTOU stop the program as SIGTSTP does. Sent to a job in
// the foreground, the terminal is given back first and taken again once
// continued; a job in the background (whose use of the terminal the kernel
// stops) has nothing of the terminal to give back, and only stops.
void stopForJobControl(int number) {
    const int interrupted = errno;
    if (shared.inSession != 0 && shared.givenBack == 0 && ownsTerminal()) {
        giveTerminalAsCursesWould();
        shared.givenBack = 1;
    }
    actAsByDefault(number);
    // Continued; or not stopped at all, as in an orphaned process group.
    sigaction(number, &shared.jobStop, nullptr);
    takeTerminalAgain();
    errno = interrupted;
}

// A continue may follow a stop that no handler saw (SIGSTOP), while which
// a shell put its own modes on the terminal: readKey() puts the session's
// back, and draws the frame again whole. Not here: a continue also lands
// inside curses' own resume after SIGTSTP, which takes the modes it finds
// then as the shell's.
void continueThenNote(int /*number*/) {
    shared.continued = 1;
    shared.resumed = 1;
}

// Curses takes the modes from its output, or from standard error when
// standard output is not a terminal.
void saveShellModes() {
    const int fd = isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : STDERR_FILENO;
    if (tcgetattr(fd, &shared.shellModes) == 0) {
        shared.shellModesFd = fd;
    }
}

void saveProgramModes() {
    if (shared.shellModesFd >= 0 && tcgetattr(shared.shellModesFd, &shared.programModes) == 0) {
        shared.programModesSaved = 1;
    }
}

// SIGCONT, SIGTTIN and SIGTTOU, where found at their default action, get
// this module's handlers until endSession(); as found otherwise.
void catchJobSignals() {
    struct sigaction continued {};
    continued.sa_handler = continueThenNote;
    continued.sa_flags = SA_RESTART;
    sigemptyset(&continued.sa_mask);
    shared.jobStop.sa_handler = stopForJobControl;
    shared.jobStop.sa_flags = SA_RESTART;
    sigfillset(&shared.jobStop.sa_mask);
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i) {
        const int number = kJobSignals[i];
        sigaction(number, nullptr, &state.jobFound[i]);
        const struct sigaction& found = state.jobFound[i];
        if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_DFL) {
            sigaction(number, number == SIGCONT ? &continued : &shared.jobStop, nullptr);
        }
    }
}

void releaseJobSignals() {
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i) {
        sigaction(kJobSignals[i], &state.jobFound[i], nullptr);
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

// Puts the signals that catchEndingSignals(false) took back at their
// default action, for a session that never began.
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

// Curses stops the program on SIGTSTP and, once it is continued, takes the
// terminal back and repaints its own screen, which is empty; on SIGWINCH
// it notes the new size for the next key read. Both handlers are wrapped,
// so that readKey() learns of them even when no read was under way.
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
// given the terminal back: the terminal's file status flags go back first.
void restoreThenEnd(int number) {
    flushTypedAhead();
    restoreMenuFlags();
    (number == SIGINT ? shared.cursesInterrupt : shared.cursesTerminate).sa_handler(number);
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

// Holds SIGTSTP and SIGWINCH from construction until release() or the end
// of its scope; mask() is the one from before, which lets them in.
class HeldNotes {
  public:
    HeldNotes() {
        sigset_t noted;
        sigemptyset(&noted);
        sigaddset(&noted, SIGTSTP);
        sigaddset(&noted, SIGWINCH);
        sigaddset(&noted, SIGCONT);
        sigprocmask(SIG_BLOCK, &noted, &before_);
    }
    HeldNotes(const HeldNotes&) = delete;
    HeldNotes& operator=(const HeldNotes&) = delete;
    ~HeldNotes() { release(); }

    void release() {
        if (held_) {
            held_ = false;
            sigprocmask(SIG_SETMASK, &before_, nullptr);
        }
    }
    [[nodiscard]] const sigset_t& mask() const { return before_; }

  private:
    sigset_t before_{};
    bool held_ = true;
};

// Curses sets SIGTSTP to SIG_IGN while it updates the screen, and a stop
// that arrives meanwhile would be lost; held instead, it waits until the
// update is done, and then stops the program.
void updateScreen() {
    const HeldNotes held;
    refresh();
}

// --- The keys' descriptor ------------------------------------------------
//
// Curses looks for a key (poll) and then reads it, in two calls. A typed
// Ctrl-Z or Ctrl-C between them flushes the terminal's input, and another
// reader of the terminal may take the byte: on a blocking descriptor the
// read would then wait for the next key, with a stop held meanwhile. So
// the keys are read through an open of their own of the terminal, which
// is non-blocking: a read finds the byte or returns at once, and the one
// wait is readKey()'s ppoll. Being a file of its own, it leaves the menu's
// writes blocking, and what other programs sharing the terminal see.

// Whether two descriptors lead to the same terminal device.
bool sameDevice(int a, int b) {
    unsigned first = 0, second = 0;
    return ioctl(a, TIOCGDEV, &first) == 0 && ioctl(b, TIOCGDEV, &second) == 0 && first == second;
}

// Opens the terminal on standard input again, for the keys. Where it
// cannot be (no name for it, no descriptor left, a device that refuses a
// second open), state.keys stays null and the keys are read from standard
// input itself. The descriptor is never one of the standard streams: one
// closed at start stays closed.
void openKeysAgain() {
    const char* const name = ttyname(STDIN_FILENO);
    int fd = name == nullptr ? -1 : open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = high;
    }
    if (fd >= 0 && !sameDevice(fd, STDIN_FILENO)) {
        close(fd);
        fd = -1;
    }
    if (fd >= 0) {
        state.keys = fdopen(fd, "r");
        if (state.keys == nullptr) {
            close(fd);
        }
    }
}

void forgetKeys() {
    if (state.keys != nullptr) {
        std::fclose(state.keys);
        state.keys = nullptr;
    }
    shared.keysFd = STDIN_FILENO;
    shared.flushKeys = 0;
}

// Where the keys are read from the terminal on standard input itself, its
// NOFLSH is set for the session, so that a typed stop or interrupt leaves
// the input alone and curses' read finds the byte its look saw; the keys
// typed ahead are then thrown away at a stop or an ending instead, as the
// terminal would have.
void keepTypedKeysWhereNeeded() {
    if (state.keys != nullptr) {
        shared.keysFd = fileno(state.keys);
        return;
    }
    termios modes{};
    if (!state.stdinIsTerminal || tcgetattr(STDIN_FILENO, &modes) != 0) {
        return;
    }
    modes.c_lflag |= NOFLSH;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) {
        shared.flushKeys = 1;
        def_prog_mode();  // so that curses' resume after a stop sets it again
    }
}

// After a continue: the session's modes, where the job owns the terminal,
// and the window's size, which may have changed while the terminal was
// another job's and no SIGWINCH came: one is sent, and curses' next read
// returns KEY_RESIZE, as for any resize.
void takeModesAgain() {
    if (!ownsTerminal()) {
        return;
    }
    reset_prog_mode();
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        raise(SIGWINCH);
    }
}

// --- Keys -------------------------------------------------------------------

// What the key source is doing, asked after curses reported no key: it
// reads without waiting, so that is what it reports with nothing there
// yet, and also at the end of the input, and after a failed read.
enum class Source {
    noted,  // a stop or a resize came: read again
    input,  // something to read, or the end of the input: read again
    ended,  // readable with nothing to read after a read found nothing: the end of file
    gone,   // hung up or failed
};

// Waits in poll, using no processor time, until `fd` has something to
// say or a stop or a resize is noted. Those two are held (HeldNotes) while
// the notes are looked at, and `letIn` lets them in only during ppoll, so
// that one landing just before the wait ends it instead of waiting for the
// next key. `readNothing`: the last wait said there was input and curses
// then read none, so only bytes still waiting say that the input goes on.
Source awaitKey(int fd, bool readNothing, const sigset_t& letIn) {
    pollfd source{fd, POLLIN, 0};
    int ready = 0;
    if (shared.resumed == 0 && shared.resized == 0) {
        ready = ppoll(&source, 1, nullptr, &letIn);
    }
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return Source::noted;
    }
    if (ready < 0) {
        return Source::gone;
    }
    const bool ends = (source.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    int waiting = 0;
    if ((source.revents & POLLIN) != 0 &&
        ((!readNothing && !ends) || (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0))) {
        return Source::input;
    }
    return ends ? Source::gone : Source::ended;
}

// Whether the keys' terminal has another job in its foreground: a read
// from the background that fails rather than stops (SIGTTIN ignored, or an
// orphaned process group) cannot succeed until that changes.
bool keysTerminalElsewhere() {
    if (!state.stdinIsTerminal) {
        return false;
    }
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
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
        shared.menuFlags = flags;
    }
}

// LINES or COLUMNS where it holds a number that curses takes, as it reads
// them: above 0, within an int, with nothing after it; else -1.
long sizeFromEnvironment(const char* name) {
    const char* const value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return -1;
    }
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value, &end, 0);
    if (errno != 0 || *end != '\0' || number <= 0 || number > INT_MAX) {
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

// Puts the terminal in place and checks that curses can start on it, with
// the keys' own descriptor where one can be opened.
SessionStart useTerminal(Input stdinWas, const sigset_t& before) {
    if (const int failure = takeTerminal(stdinWas)) {
        return {SessionStart::Failure::cannotUse, failure};
    }
    state.stdinIsTerminal = isatty(STDIN_FILENO) != 0;
    if (state.stdinIsTerminal) {
        openKeysAgain();
    }
    // The keys' own descriptor is given up rather than the room curses
    // needs: then they are read from standard input.
    if (state.keys != nullptr && roomForCurses() != 0) {
        forgetKeys();
    }
    if (const int failure = roomForCurses()) {
        return {SessionStart::Failure::cannotUse, failure};
    }
    if (drawsOnAnotherJob(before)) {
        return {SessionStart::Failure::terminalOfAnotherJob};
    }
    return windowToDrawIn();
}

}  // namespace

SessionStart beginSession(Input stdinWas) {
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    SessionStart start = useTerminal(stdinWas, before);
    if (start.failure != SessionStart::Failure::none) {
        forgetKeys();
        giveTerminalBack();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return start;
    }
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], nullptr, &state.cursesFound[i]);
    }
    makeMenuBlocking();
    saveShellModes();
    catchEndingSignals(false);  // no handler runs before the closing bytes are made
    // initscr(), but for its ending the program when curses knows no such
    // terminal: then everything done above is undone.
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        term = "unknown";
    }
    if (newterm(term, stdout, state.keys != nullptr ? state.keys : stdin) == nullptr) {
        releaseEndingSignals();
        shared.shellModesFd = -1;
        restoreMenuFlags();
        forgetKeys();
        giveTerminalBack();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return {SessionStart::Failure::unknownTerminal};
    }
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
    catchEndingSignals(true);  // those curses left at their default
    // Without SA_RESTART, a key read that a stop broke into fails instead
    // of going on, and readKey() draws.
    wrapCurses(SIGTSTP, shared.cursesStop, stopThenNote, false);
    wrapCurses(SIGWINCH, shared.cursesResize, resizeThenNote, true);
    if (shared.menuFlags >= 0 || shared.flushKeys != 0) {
        wrapCurses(SIGINT, shared.cursesInterrupt, restoreThenEnd, true);
        wrapCurses(SIGTERM, shared.cursesTerminate, restoreThenEnd, true);
    }
    catchJobSignals();
    shared.inSession = 1;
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

KeyRead readKey(int& key, const std::function<void()>& redraw) {
    // Curses looks for a byte and then reads it, in two calls; a stop
    // between them would flush the byte it saw (a resume drops what was
    // typed) and leave its read waiting, the menu blank, for another key.
    // Held, the stop comes in the wait or once the read is done.
    HeldNotes held;
    Source waited = Source::noted;  // none yet
    for (;;) {
        if (shared.resumed != 0) {
            held.release();  // a stop may cut into the redraw as anywhere
            // The rest of a frame that a stop cut into lands after curses'
            // repaint, and a stop may cut into this redraw too: each time,
            // the screen is cleared and the frame drawn again.
            while (shared.resumed != 0) {
                shared.resumed = 0;
                if (shared.continued != 0) {
                    shared.continued = 0;
                    takeModesAgain();
                }
                clearok(stdscr, TRUE);
                updateScreen();
                redraw();
            }
            return KeyRead::resumed;
        }
        shared.resized = 0;
        key = wgetch(stdscr);
        if (key == KEY_RESIZE) {
            prepareClosingBytes();  // the bottom line has moved
        }
        if (key != ERR) {
            return KeyRead::key;
        }
        // Nothing read where the wait said there was input: the end, or a
        // failed read. Only then is more asked, as every key passes here.
        const bool readNothing = waited == Source::input;
        if (readNothing && keysTerminalElsewhere()) {
            return KeyRead::notOurs;
        }
        const Source source = awaitKey(shared.keysFd, readNothing, held.mask());
        waited = source;
        if (source == Source::gone && state.stdinIsTerminal) {
            // The terminal wakes its readers before it sends the hangup, so
            // the failed read can come first: end by the hangup all the same
            // (ignored under nohup, and then the input has ended).
            raise(SIGHUP);
        }
        if (source == Source::ended || source == Source::gone) {
            return KeyRead::ended;
        }
    }
}

void endSession() {
    std::fflush(stdout);
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    // A stop by SIGTTIN or SIGTTOU inside endwin() is the default one: the
    // terminal is on its way back, and must not be taken again.
    releaseJobSignals();
    endwin();
    restoreMenuFlags();
    shared.inSession = 0;
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], &state.cursesFound[i], nullptr);
    }
    forgetKeys();
    giveTerminalBack();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, -1);  // the next write says what became of it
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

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
    // The handlers that those wrappers call.
    struct sigaction cursesStop {};
    struct sigaction cursesResize {};
    struct sigaction cursesInterrupt {};
    struct sigaction cursesTerminate {};

    termios shellModes{};
    int shellModesFd = -1;  // -1: there are no terminal modes to restore
    // The file status flags of the menu's terminal, when the session has
    // made it blocking (see beginSession()); -1: nothing to put back.
    volatile std::sig_atomic_t menuFlags = -1;

    // The closing bytes, in two copies: a handler may interrupt the making
    // of a new one, and then reads the other, whole. closingCurrent is
    // published only once the copy it names is complete.
    char closingBytes[2][256]{};
    std::size_t closingLength[2]{};
    volatile std::sig_atomic_t closingCurrent = 0;
};

struct SessionState {
    ForHandlers handlers;  // read by the signal handlers
    struct sigaction cursesFound[std::size(kCursesSignals)]{};
    bool keysFromTerminal = false;  // which sends SIGHUP when it goes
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

// Makes the menu's terminal non-blocking again where the session made it
// blocking, and forgets that it did. Safe in a signal handler.
void restoreMenuFlags() {
    if (shared.menuFlags >= 0) {
        fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(shared.menuFlags));
        shared.menuFlags = -1;
    }
}

// Does what curses' end would, then ends the program by the same signal,
// so that the caller sees it (and a core dump is made where the limits
// allow one).
void leaveOnSignal(int number) {
    if (shared.inSession != 0) {
        const int at = shared.closingCurrent;
        std::atomic_signal_fence(std::memory_order_acquire);
        // Nothing is left to do if it fails: the program ends either way.
        static_cast<void>(
            writeAll(STDOUT_FILENO, shared.closingBytes[at], shared.closingLength[at]));
        if (shared.shellModesFd >= 0) {
            tcsetattr(shared.shellModesFd, TCSANOW, &shared.shellModes);
        }
        restoreMenuFlags();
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
    if (tcgetattr(fd, &shared.shellModes) == 0) {
        shared.shellModesFd = fd;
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
    if (!state.keysFromTerminal) {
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

}  // namespace

int beginSession(Input stdinWas) {
    const sigset_t ours = sessionSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours, &before);
    int failure = takeTerminal(stdinWas);
    if (failure == 0) {
        failure = roomForCurses();
    }
    if (failure == 0 && drawsOnAnotherJob(before)) {
        failure = kTerminalOfAnotherJob;
    }
    if (failure != 0) {
        giveTerminalBack();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return failure;
    }
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], nullptr, &state.cursesFound[i]);
    }
    state.keysFromTerminal = isatty(STDIN_FILENO) != 0;
    makeMenuBlocking();
    saveShellModes();
    catchEndingSignals(false);  // no handler runs before the closing bytes are made
    // initscr(), but for its ending the program when curses knows no such
    // terminal: then everything done above is undone.
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        term = "unknown";
    }
    if (newterm(term, stdout, stdin) == nullptr) {
        releaseEndingSignals();
        shared.shellModesFd = -1;
        restoreMenuFlags();
        giveTerminalBack();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return kUnknownTerminal;
    }
    def_prog_mode();
    cbreak();
    noecho();
    curs_set(0);
    // The key read never waits in curses, where a stop that lands just as
    // it begins would leave the menu blank after `fg`: readKey() waits in
    // ppoll, which looks at the stop.
    nodelay(stdscr, TRUE);
    prepareClosingBytes();
    catchEndingSignals(true);  // those curses left at their default
    // Without SA_RESTART, a key read that a stop broke into fails instead
    // of going on, and readKey() draws.
    wrapCurses(SIGTSTP, shared.cursesStop, stopThenNote, false);
    wrapCurses(SIGWINCH, shared.cursesResize, resizeThenNote, true);
    if (shared.menuFlags >= 0) {
        wrapCurses(SIGINT, shared.cursesInterrupt, restoreThenEnd, true);
        wrapCurses(SIGTERM, shared.cursesTerminate, restoreThenEnd, true);
    }
    shared.inSession = 1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return 0;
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
        const Source source = awaitKey(STDIN_FILENO, readNothing, held.mask());
        waited = source;
        if (source == Source::gone && state.keysFromTerminal) {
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
    endwin();
    restoreMenuFlags();
    shared.inSession = 0;
    for (std::size_t i = 0; i < std::size(kCursesSignals); ++i) {
        sigaction(kCursesSignals[i], &state.cursesFound[i], nullptr);
    }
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

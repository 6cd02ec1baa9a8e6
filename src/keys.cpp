#include "keys.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "signals.h"
#include "streams.h"

namespace {

// The keys' own descriptor, as curses reads it; null where they are read
// from standard input.
FILE* ownKeys = nullptr;
// Whether standard input holds the keys' terminal, which sends SIGHUP when
// it goes.
bool stdinIsTerminal = false;

// What the key source is doing, asked after curses reported no key: it
// reads without waiting, so that is what it reports with nothing there
// yet, and also at the end of the input, and after a failed read.
enum class Source {
    signalled,  // a stop or a resize came: read again
    input,      // something to read, or the end of the input: read again
    ended,      // readable with nothing to read after a read found nothing: the end of file
    gone,       // hung up or failed
};

Source awaitKey(int fd, bool readNothing, const sigset_t& letIn);
KeyRead redrawAfterResume(HeldStops& held, bool continued, const std::function<void()>& redraw);
void takeModesAgain();
bool keysTerminalElsewhere();

}  // namespace

// The descriptor is never one of the standard streams: one closed at start
// stays closed. It must lead to the terminal on standard input: a name
// that `ttyname` finds may stand for another device in a root of its own.
FILE* openKeys() {
    stdinIsTerminal = isatty(STDIN_FILENO) != 0;
    const char* const name = stdinIsTerminal ? ttyname(STDIN_FILENO) : nullptr;
    int fd = name == nullptr ? -1 : open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = high;
    }
    if (fd >= 0 && !sameTerminal(fd, STDIN_FILENO)) {
        close(fd);
        fd = -1;
    }
    if (fd >= 0) {
        ownKeys = fdopen(fd, "r");
        if (ownKeys == nullptr) {
            close(fd);
        }
    }
    return ownKeys != nullptr ? ownKeys : stdin;
}

void giveUpKeys() {
    if (ownKeys != nullptr) {
        std::fclose(ownKeys);
        ownKeys = nullptr;
    }
}

void keepTypedKeysWhereNeeded() {
    if (ownKeys != nullptr) {
        useKeys(fileno(ownKeys), false);
        return;
    }
    termios modes{};
    if (!stdinIsTerminal || tcgetattr(STDIN_FILENO, &modes) != 0) {
        return;
    }
    modes.c_lflag |= NOFLSH;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) {
        useKeys(STDIN_FILENO, true);
        def_prog_mode();  // so that curses' resume after a stop sets it again
    }
}

void closeKeys() {
    giveUpKeys();
    useKeys(STDIN_FILENO, false);
}

KeyRead readKey(int& key, const std::function<void()>& redraw) {
    // Curses' handlers are not made to run inside curses' own read: held
    // there, a stop comes in the wait or once the read is done, and the
    // read cannot wait for it.
    HeldStops held;
    Source waited = Source::signalled;  // none yet
    for (;;) {
        bool continued = false;
        if (takeResumed(continued)) {
            return redrawAfterResume(held, continued, redraw);
        }
        forgetResize();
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
        const Source source = awaitKey(keysDescriptor(), readNothing, held.mask());
        waited = source;
        if (source == Source::gone && stdinIsTerminal) {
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

namespace {

// Waits in poll, using no processor time, until `fd` has something to
// say or a stop or a resize is noted. Those are held (HeldStops) while
// the notes are looked at, and `letIn` lets them in only during ppoll, so
// that one landing just before the wait ends it instead of waiting for the
// next key. `readNothing`: the last wait said there was input and curses
// then read none, so only bytes still waiting say that the input goes on.
Source awaitKey(int fd, bool readNothing, const sigset_t& letIn) {
    pollfd source{fd, POLLIN, 0};
    int ready = 0;
    if (!stopOrResizeNoted()) {
        ready = ppoll(&source, 1, nullptr, &letIn);
    }
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return Source::signalled;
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

// The rest of a frame that a stop cut into lands after curses' repaint,
// and a stop may cut into this redraw too, as anywhere: each time, the
// screen is cleared and the frame drawn again.
KeyRead redrawAfterResume(HeldStops& held, bool continued, const std::function<void()>& redraw) {
    held.release();
    do {
        if (continued) {
            takeModesAgain();
        }
        clearok(stdscr, TRUE);
        updateScreen();
        redraw();
    } while (takeResumed(continued));
    return KeyRead::resumed;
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

// Whether the keys' terminal has another job in its foreground: a read
// from the background that fails rather than stops (SIGTTIN ignored, or an
// orphaned process group) cannot succeed until that changes.
bool keysTerminalElsewhere() {
    if (!stdinIsTerminal) {
        return false;
    }
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
}

}  // namespace

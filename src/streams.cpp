#include "streams.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Where the session's terminal is found, in the order it is looked for.
enum class TerminalAt { standardOutput, standardInput, controlling, standardError, none };

// What takeTerminal() did to a standard stream.
struct Moved {
    bool toTerminal = false;  // the terminal was put there
    int saved = -1;           // a copy of what was there; -1: it was closed
};

Moved input, output;

bool isClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// O_RDONLY, O_WRONLY or O_RDWR; -1 for a closed descriptor.
int accessMode(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : flags & O_ACCMODE;
}

bool writableTerminal(int fd) {
    const int mode = accessMode(fd);
    return isatty(fd) != 0 && mode >= 0 && mode != O_RDONLY;
}

bool readable(int fd) {
    const int mode = accessMode(fd);
    return mode >= 0 && mode != O_WRONLY;
}

// The session's terminal: where it was found and a descriptor of it,
// which `opened` says was opened here; or why none could be looked at.
struct Found {
    TerminalAt at = TerminalAt::none;
    int fd = -1;
    bool opened = false;
    int failure = 0;
};

// By the order of streams.h. /dev/tty, when it is opened, takes the lowest
// closed standard stream.
Found findTerminal() {
    if (writableTerminal(STDOUT_FILENO)) {
        return {TerminalAt::standardOutput, STDOUT_FILENO};
    }
    if (writableTerminal(STDIN_FILENO)) {
        return {TerminalAt::standardInput, STDIN_FILENO};
    }
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty >= 0) {
        return {TerminalAt::controlling, tty, true};
    }
    if (errno == EMFILE || errno == ENFILE) {
        return {TerminalAt::controlling, -1, false, errno};
    }
    if (writableTerminal(STDERR_FILENO)) {
        return {TerminalAt::standardError, STDERR_FILENO};
    }
    return {};
}

// Whether there is a controlling terminal to open.
bool controllingTerminal() {
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        return false;
    }
    close(tty);
    return true;
}

// Whether the keys come from the session's terminal `menu`, by the rule
// of streams.h.
bool keysFrom(const Found& menu, Input stdinWas) {
    return menu.at != TerminalAt::none &&
           (stdinWas == Input::heldTheOptions || isatty(STDIN_FILENO) != 0 ||
            menu.at == TerminalAt::controlling || controllingTerminal());
}

// A descriptor of the terminal on `fd` that can be read: `fd` itself, or
// the terminal opened again by its name where `fd` is write-only (as
// `>/dev/tty` leaves it). -1, with errno set, when it cannot be opened.
int readableTerminal(int fd, bool& opened) {
    opened = false;
    if (readable(fd)) {
        return fd;
    }
    const char* name = ttyname(fd);
    if (name == nullptr) {
        return -1;
    }
    const int again = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    opened = again >= 0;
    return again;
}

// Puts `tty` on `fd`, keeping a copy of what was there unless it was
// closed. Returns 0, or the errno of the step that failed; then nothing
// has moved.
int moveTerminalOnto(int fd, int tty, bool closed, Moved& moved) {
    int saved = -1;
    if (!closed) {
        saved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (saved < 0) {
            return errno;
        }
    }
    if (tty != fd && dup2(tty, fd) < 0) {
        const int failure = errno;
        if (saved >= 0) {
            close(saved);
        }
        return failure;
    }
    moved = {true, saved};
    return 0;
}

void putBack(int fd, Moved& moved) {
    if (!moved.toTerminal) {
        return;
    }
    if (moved.saved >= 0) {
        dup2(moved.saved, fd);
        close(moved.saved);
    } else {
        close(fd);  // it was closed: the choice must not reach the terminal instead
    }
    moved = {};
}

}  // namespace

bool sameTerminal(int a, int b) {
    unsigned first = 0, second = 0;
    return ioctl(a, TIOCGDEV, &first) == 0 && ioctl(b, TIOCGDEV, &second) == 0 && first == second;
}

bool keysFromTerminal(Input stdinWas) {
    const Found found = findTerminal();
    const bool fromIt = keysFrom(found, stdinWas);
    if (found.opened) {
        close(found.fd);
    }
    return fromIt;
}

int sessionTerminal() {
    const Found found = findTerminal();
    const int fd = found.fd < 0 ? -1 : fcntl(found.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (found.opened) {
        close(found.fd);
    }
    return fd;
}

// The closed streams are asked about before anything is opened, which
// takes the lowest closed one.
int takeTerminal(Input stdinWas) {
    const bool inputClosed = isClosed(STDIN_FILENO);
    const bool outputClosed = isClosed(STDOUT_FILENO);
    const Found menu = findTerminal();
    if (menu.failure != 0 || menu.at == TerminalAt::none) {
        return menu.failure;
    }
    int failure = 0;
    const bool keysInPlace = !keysFrom(menu, stdinWas) ||
                             (!inputClosed && isatty(STDIN_FILENO) != 0 && readable(STDIN_FILENO) &&
                              sameTerminal(STDIN_FILENO, menu.fd));
    bool keysOpened = false;
    int keys = -1;
    if (!keysInPlace) {
        keys = readableTerminal(menu.fd, keysOpened);
        failure = keys < 0 ? errno : moveTerminalOnto(STDIN_FILENO, keys, inputClosed, input);
    }
    if (failure == 0 && menu.at != TerminalAt::standardOutput) {
        failure = moveTerminalOnto(STDOUT_FILENO, menu.fd, outputClosed, output);
    }
    // A descriptor opened here stays only where it filled the closed stream
    // it was meant for; elsewhere (a closed standard error) it would be
    // used in passing.
    const auto stays = [&](int fd) {
        return (fd == STDIN_FILENO && input.toTerminal) ||
               (fd == STDOUT_FILENO && output.toTerminal);
    };
    const bool menuStays = menu.opened && stays(menu.fd);
    const bool keysStay = keysOpened && stays(keys);
    if (failure != 0) {
        putBack(STDOUT_FILENO, output);
        putBack(STDIN_FILENO, input);  // which closes the ones that stayed
    }
    if (menu.opened && !menuStays) {
        close(menu.fd);
    }
    if (keysOpened && !keysStay) {
        close(keys);
    }
    return failure;
}

void giveTerminalBack() {
    putBack(STDIN_FILENO, input);
    putBack(STDOUT_FILENO, output);
}

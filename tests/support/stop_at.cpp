// Preloaded into pickone by the tests of stops at moments that no signal
// from outside can be aimed at. Once, at the moment STOP_AT names:
//   keyRead  curses' look for a waiting key (a poll that does not wait)
//            that finds one on the terminal, before its read of it (the
//            default);
//   newterm  just after curses has begun, still inside the session's start;
//   endwin   just after curses has ended, still inside the session's end.
// STOP_AS says how the stop comes:
//   typed    as the terminal's stop key brings it (the default): the
//            terminal's input is flushed, unless its NOFLSH is set, and
//            SIGTSTP is sent;
//   raised   SIGTSTP alone, as `kill -TSTP` sends it.
// NO_TERMINAL_NAME=1 besides makes ttyname() find no name, as in a root
// without /dev/pts, so that the terminal cannot be opened again.
#include <curses.h>
#include <dlfcn.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

bool at(const char* moment) {
    const char* const wanted = std::getenv("STOP_AT");
    return std::strcmp(wanted == nullptr ? "keyRead" : wanted, moment) == 0;
}

bool stopped = false;

void stopOnce(int terminal) {
    if (stopped) {
        return;
    }
    stopped = true;
    const char* const as = std::getenv("STOP_AS");
    termios modes{};
    if ((as == nullptr || std::strcmp(as, "typed") == 0) && tcgetattr(terminal, &modes) == 0 &&
        (modes.c_lflag & NOFLSH) == 0) {
        tcflush(terminal, TCIFLUSH);
    }
    raise(SIGTSTP);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name): the C library's are reserved
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    static const auto next = real<int (*)(pollfd*, nfds_t, int)>("poll");
    const int ready = next(fds, count, timeout);
    if (at("keyRead") && timeout == 0 && ready > 0 && count == 1 && isatty(fds[0].fd) != 0 &&
        (fds[0].revents & POLLIN) != 0) {
        stopOnce(fds[0].fd);
    }
    return ready;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

extern "C" SCREEN* newterm(const char* type, FILE* out, FILE* in) {
    static const auto next = real<SCREEN* (*)(const char*, FILE*, FILE*)>("newterm");
    SCREEN* const screen = next(type, out, in);
    if (at("newterm") && screen != nullptr) {
        stopOnce(fileno(out));
    }
    return screen;
}

extern "C" int endwin() {
    static const auto next = real<int (*)()>("endwin");
    const int result = next();
    if (at("endwin")) {
        stopOnce(STDIN_FILENO);
    }
    return result;
}

extern "C" char* ttyname(int fd) {
    static const auto next = real<char* (*)(int)>("ttyname");
    const char* const refuse = std::getenv("NO_TERMINAL_NAME");
    if (refuse != nullptr && std::strcmp(refuse, "1") == 0) {
        errno = ENODEV;
        return nullptr;
    }
    return next(fd);
}

// Preloaded into pickone by one test: a stop raised where no signal can be
// aimed from outside, between curses' look for a waiting key (a poll that
// does not wait) and its read of it. Once, at the first look that finds a
// byte on standard input.
#include <dlfcn.h>
#include <poll.h>

#include <csignal>

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    static bool raised = false;
    const int ready = real(fds, count, timeout);
    if (!raised && timeout == 0 && ready > 0 && count == 1 && fds[0].fd == 0 &&
        (fds[0].revents & POLLIN) != 0) {
        raised = true;
        raise(SIGTSTP);
    }
    return ready;
}

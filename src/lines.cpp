#include "lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The first read's room; it doubles whenever a read fills it, so the text
// is moved a few times at most and never holds more than twice its size.
constexpr std::size_t kFirstRoom = std::size_t{64} * 1024;

}  // namespace

bool holdsLines(int fd) { return fcntl(fd, F_GETFD) >= 0 && isatty(fd) == 0; }

int readAll(int fd, std::string& text, ReadWatcher& watcher) {
    std::size_t used = 0;
    int failure = 0;
    bool mayWait = true;
    for (;;) {
        if (used == text.size()) {
            text.resize(text.empty() ? kFirstRoom : text.size() * 2);
        }
        if (mayWait) {
            watcher.wait(fd, std::string_view(text.data(), used));
        }
        const std::size_t room = text.size() - used;
        const ssize_t n = read(fd, &text[used], room);
        if (n > 0) {
            used += static_cast<std::size_t>(n);
            mayWait = static_cast<std::size_t>(n) < room;
            watcher.read(std::string_view(text.data(), used));
            continue;
        }
        if (n == 0) {
            break;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            mayWait = true;
            continue;
        }
        failure = errno;
        break;
    }
    text.resize(used);
    return failure;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

#include "menu.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string_view>

namespace {

// The selected prefix adds bold and blue to whatever rendition is in force,
// which after the previous line's closing reset is the normal one. The
// pointer is U+276F, spelled out in UTF-8 whatever the compiler's charset.
// Each line opens with a carriage return: curses switches off the line
// feed's own, so each line brings the cursor back to the first column.
constexpr std::string_view kSelectedStart = "\r\033[1;34m\xE2\x9D\xAF ";
constexpr std::string_view kOtherStart = "\r\033[0m  ";
constexpr std::string_view kEnd = "\033[0m\n";  // the reset, then the line feed

// Puts `line` into the standard output stream's buffer and flushes it, as
// write() then flush() would, but without their sentries, which cost more
// than the line. As with them, a failed stream writes nothing more until it
// is cleared, and a failure is left on the stream.
void writeLine(std::string_view line) {
    if (!std::cout.good()) {
        return;
    }
    std::streambuf& out = *std::cout.rdbuf();
    const auto size = static_cast<std::streamsize>(line.size());
    if (out.sputn(line.data(), size) != size || out.pubsync() != 0) {
        std::cout.setstate(std::ios::badbit);
    }
}

}  // namespace

void printOptions(std::vector<std::string> options, int selected) {
    const int count = static_cast<int>(options.size());
    // One buffer, made once for the longest line, in which each line is
    // put together, so that the flush writes it in one piece.
    std::size_t longest = 0;
    for (const std::string& option : options) {
        longest = std::max(longest, option.size());
    }
    std::string line(std::max(kSelectedStart.size(), kOtherStart.size()) + longest + kEnd.size(),
                     '\0');
    for (int i = 0; i < count; ++i) {
        const std::string_view start = i == selected ? kSelectedStart : kOtherStart;
        const std::string& text = options[static_cast<std::size_t>(i)];
        char* end = std::copy(start.begin(), start.end(), line.data());
        end = std::copy(text.begin(), text.end(), end);
        end = std::copy(kEnd.begin(), kEnd.end(), end);
        writeLine(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
    }
}

int wrap(int position, int low, int high) {
    if (position < low) {
        return high - 1;
    }
    if (position < high) {
        return position;
    }
    return low;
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

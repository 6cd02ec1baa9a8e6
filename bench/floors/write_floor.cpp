// The write floor, the least a program does that draws pickone's frames
// the way pickone must: for every key, the whole frame again, each line in
// a write() of its own. It takes pickone's command line and sends the
// terminal the same frame bytes (from expected.h) in the same writes, but
// sets the terminal's modes itself with termios instead of curses, and
// makes every line once, before the first frame, so that a key costs it
// the writes and nothing else: what the frame's bytes alone cost.
//
// Only for the benchmark: it handles no signal, so Ctrl-C leaves the
// terminal in character mode.

#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

namespace {

constexpr char kEscape = '\033';
constexpr char kUp = 'A';
constexpr char kDown = 'B';

constexpr int kNoChoice = 1;
constexpr int kUsage = 2;

// Writes all of `bytes`, in one write() unless the terminal takes less.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            return;  // the terminal is gone; nothing left to show it
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Every line a frame can hold, made once: the title's, then each option's
// twice, plain and marked, in one buffer. Each line is stored right after a
// cursor-home sequence of its own: pickone leaves a frame's cursor home
// unflushed, so it goes out in the same write as the next frame's first
// line, and that line is then written from the sequence on.
class Lines {
  public:
    Lines(const std::string& title, const std::vector<std::string>& options)
        : hasTitle_(!title.empty()) {
        std::size_t size = expected::kHome.size() + title.size() + 1;
        for (const std::string& option : options) {
            size += 2 * (expected::kHome.size() + option.size() + expected::kLineEnd.size()) +
                    expected::kPlain.size() + expected::kMarked.size();
        }
        bytes_.reserve(size);
        ends_.reserve(1 + 2 * options.size());
        add({title, "\n"});
        for (const std::string& option : options) {
            add({expected::kPlain, option, expected::kLineEnd});
            add({expected::kMarked, option, expected::kLineEnd});
        }
    }

    bool hasTitle() const { return hasTitle_; }

    // The title's line, then option i's, plain or marked; each with the
    // cursor-home sequence before it when `afterHome`.
    std::string_view titleLine(bool afterHome) const { return line(0, afterHome); }
    std::string_view optionLine(std::size_t i, bool marked, bool afterHome) const {
        return line(1 + 2 * i + (marked ? 1 : 0), afterHome);
    }

  private:
    void add(std::initializer_list<std::string_view> pieces) {
        bytes_ += expected::kHome;
        for (const std::string_view piece : pieces) {
            bytes_ += piece;
        }
        ends_.push_back(bytes_.size());
    }

    std::string_view line(std::size_t k, bool afterHome) const {
        const std::size_t start =
            (k == 0 ? 0 : ends_[k - 1]) + (afterHome ? 0 : expected::kHome.size());
        return std::string_view(bytes_).substr(start, ends_[k] - start);
    }

    std::string bytes_;
    std::vector<std::size_t> ends_;  // where each line ends in bytes_
    bool hasTitle_;
};

// The modes curses sets for pickone: keys one at a time, no echo, no
// translation of carriage return or line feed either way. Returns the modes
// to restore.
termios enterCharacterMode() {
    termios saved{};
    tcgetattr(STDOUT_FILENO, &saved);
    termios modes = saved;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
    return saved;
}

// One frame, a write() a line; `homePending` when the frame before left its
// cursor home to go out with this frame's first line.
void drawFrame(const Lines& lines, std::size_t count, std::size_t selected, bool homePending) {
    bool afterHome = homePending;
    if (lines.hasTitle()) {
        writeAll(STDOUT_FILENO, lines.titleLine(afterHome));
        afterHome = false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        writeAll(STDOUT_FILENO, lines.optionLine(i, i == selected, afterHome));
        afterHome = false;
    }
}

// Reads one byte, as curses does for each key; false when input has ended.
bool readKey(char& key) { return read(STDIN_FILENO, &key, 1) == 1; }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        writeAll(STDERR_FILENO, "usage: write_floor TITLE OPTION...\n");
        return kUsage;
    }
    const std::vector<std::string> options(argv + 2, argv + argc);
    const std::size_t count = options.size();
    const Lines lines(argv[1], options);
    std::size_t selected = 0;

    const termios saved = enterCharacterMode();
    char key = 0;
    bool ok = true;
    bool homePending = false;
    do {
        drawFrame(lines, count, selected, homePending);
        homePending = true;
        ok = readKey(key);
        if (ok && key == kEscape) {
            ok = readKey(key) && readKey(key);  // the second byte is not looked at
            if (key == kUp) {
                selected = (selected + count - 1) % count;
            } else if (key == kDown) {
                selected = (selected + 1) % count;
            }
        }
    } while (ok && key != '\r' && key != '\n');

    // pickone's last cursor home goes out on its own as curses ends.
    writeAll(STDOUT_FILENO, expected::kHome);
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved);
    if (!ok) {
        return kNoChoice;
    }
    writeAll(STDOUT_FILENO, options[selected] + "\n");
    return 0;
}

// The write floor, the least a program does that draws pickone's frames
// the way pickone must: for every key, the whole frame again, each line in
// a write() of its own. It takes pickone's command line and sends the
// terminal the same frame bytes (from expected.h), but sets the terminal's
// modes itself with termios instead of curses and writes with write()
// instead of the C++ streams. What a key costs it is what the frame's
// bytes alone cost.
//
// Only for the benchmark: it handles no signal, so Ctrl-C leaves the
// terminal in character mode.

#include <termios.h>
#include <unistd.h>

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

// pickone writes its cursor-home sequence without a flush, so it leaves with
// the next frame's first line, or at the exit; `held_` plays that part.
class Terminal {
  public:
    void writeLine(const std::string& line) {
        held_ += line;
        flush();
    }
    void hold(const std::string& bytes) { held_ += bytes; }
    void flush() {
        writeAll(STDOUT_FILENO, held_);
        held_.clear();
    }

  private:
    std::string held_;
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

void drawFrame(Terminal& terminal, const std::string& title,
               const std::vector<std::string>& options, std::size_t selected) {
    if (!title.empty()) {
        terminal.writeLine(title + "\n");
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        terminal.writeLine((i == selected ? expected::kMarked : expected::kPlain) + options[i] +
                           expected::kLineEnd);
    }
    terminal.hold(expected::kHome);
}

// Reads one byte, as curses does for each key; false when input has ended.
bool readKey(char& key) { return read(STDIN_FILENO, &key, 1) == 1; }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        writeAll(STDERR_FILENO, "usage: write_floor TITLE OPTION...\n");
        return kUsage;
    }
    const std::string title = argv[1];
    const std::vector<std::string> options(argv + 2, argv + argc);
    const std::size_t count = options.size();
    std::size_t selected = 0;

    Terminal terminal;
    const termios saved = enterCharacterMode();
    char key = 0;
    bool ok = true;
    do {
        drawFrame(terminal, title, options, selected);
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

    terminal.flush();
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved);
    if (!ok) {
        return kNoChoice;
    }
    terminal.writeLine(options[selected] + "\n");
    return 0;
}

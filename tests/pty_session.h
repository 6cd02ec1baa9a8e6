// Drives a program on a fresh pseudo-terminal, as a person at a terminal
// would: it waits for text to appear, types keys, and collects every byte
// the terminal received and how the program ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pty {

using namespace std::chrono_literals;

// Long enough for a loaded CI machine; a passing test never waits this long.
constexpr std::chrono::milliseconds kDeadline = 10s;

struct Options {
    std::string term = "xterm";  // fixes what curses writes around our bytes
    bool stdinFromDevNull = false;
    bool stdoutToPipe = false;  // the terminal stays the controlling one
    // false: the terminal stays on stdin and stderr but is no longer the
    // program's controlling terminal, so /dev/tty cannot be opened.
    bool controllingTerminal = true;
    unsigned short rows = 24, columns = 80;
};

struct Ending {
    bool exited = false;  // false: killed by a signal, or still running at the deadline
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it, if any
    bool timedOut = false;
};

class Session {
  public:
    Session(const std::vector<std::string>& args, const Options& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    enum class Stream { terminal, stdoutPipe };
    // Reads until `text` has arrived on `stream`; false at the deadline.
    bool waitFor(std::string_view text, Stream stream = Stream::terminal,
                 std::chrono::milliseconds deadline = kDeadline);
    void type(std::string_view keys);
    // Reads everything left, until the terminal is closed by the program
    // and it has ended.
    Ending finish(std::chrono::milliseconds deadline = kDeadline);
    void signal(int number);
    void closeTerminal();

    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    const std::string& output() const { return output_; }    // what the terminal got
    const std::string& piped() const { return piped_; }      // stdout, when piped
    const std::string& errors() const { return errors_; }    // stderr, always piped
    // Everything collected, escaped, for failure messages.
    std::string describe() const;

  private:
    bool pump(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int master_ = -1, outPipe_ = -1, errPipe_ = -1;
    bool masterOpen_ = true;
    std::string output_, piped_, errors_;
    Ending ending_;
    bool ended_ = false;
};

// Shows control bytes and bytes outside ASCII as escapes.
std::string escape(std::string_view bytes);
std::string describe(const Ending& ending);

}  // namespace pty

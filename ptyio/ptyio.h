// Pseudo-terminal I/O shared by the tests and the benchmark: find a program
// on PATH, start it on a fresh pseudo-terminal with exactly the arguments
// and environment given, read what it writes without blocking, and make
// bytes readable in messages. What each caller keeps of the output, how it
// types and how it waits for the program stay with the caller.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptyio {

// Pointers to the strings in `strings`, then a null pointer: the array that
// execv() and execve() take. The strings are not copied, so the pointers
// are valid only while `strings` lives unchanged. exec never writes through
// them, whatever the pointer type suggests.
std::vector<char*> nullTerminated(const std::vector<std::string>& strings);

// One change to an environment: `name` set to `value`, or removed when
// `value` is std::nullopt. An empty string sets the variable to nothing
// ("NAME="); it does not remove it.
struct Setting {
    std::string name;
    std::optional<std::string> value;
};

// This process's environment with `changes` applied in order, as
// "NAME=value" strings: for a program that should see the caller's
// environment except where a test or the benchmark fixes a variable.
std::vector<std::string> environmentWith(const std::vector<Setting>& changes);

// The locale every program started on one of our terminals gets: UTF-8,
// whatever the caller's, so that multibyte text shows as itself.
inline constexpr const char* kLocale = "C.UTF-8";

// This process's environment as a program on a terminal of the caller's
// making should see it: TERM set to `term` (removed when std::nullopt),
// LC_ALL set to kLocale, and LINES, COLUMNS, TERMINFO, TERMINFO_DIRS, TMUX
// and TMPDIR removed, so that the terminal's own size and the system's
// terminal descriptions count, not those of the shell the caller runs in.
// Then `more` is applied, in order.
std::vector<std::string> terminalEnvironment(const std::optional<std::string>& term,
                                             const std::vector<Setting>& more = {});

// The first executable file called `name` in a folder on PATH, as a shell
// finds a command; empty when there is none. Command searches nothing, so
// a program known by name starts from this.
std::string findOnPath(const std::string& name);

// A program, its arguments and its whole environment, made ready for
// execve() when constructed, so that nothing is left to build between the
// fork and the exec. args[0] is the program's path, used as it is (no
// search of PATH); `environment` holds "NAME=value" strings and is all the
// program gets. Throws std::invalid_argument when `args` is empty.
class Command {
  public:
    Command(std::vector<std::string> args, std::vector<std::string> environment);
    // The pointer arrays point into the strings: a copy would point into
    // the original's.
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Replaces this process with the program; if that fails, writes why on
    // standard error and ends the process with status 127. Meant for a
    // forked child.
    [[noreturn]] void exec() const;

  private:
    std::vector<std::string> args_, environment_;
    std::vector<char*> argv_, envp_;
};

struct Spawned {
    pid_t pid = -1;
    int master = -1;  // the terminal's master side, non-blocking; the caller closes it
};

// Forks, and in the child makes a new pseudo-terminal of `rows` x `columns`
// its controlling terminal and its standard input, output and error, runs
// `beforeExec` (if given), then execs `command`. The fork is the first thing
// done, so that a clock read just before the call times the program from
// its fork on.
// `beforeExec` runs in the child only: it may move descriptors, change
// signal dispositions or the terminal, or end the child itself (e.g. by
// starting `command` from a process of its own); an exception from it ends
// the child with status 127. Returns the child's pid, which the caller
// reaps, and the master side. Throws std::system_error when forkpty fails.
Spawned spawnOnTerminal(const Command& command, unsigned short rows, unsigned short columns,
                        const std::function<void()>& beforeExec = {});

enum class Drained {
    forNow,   // nothing more to read at the moment
    forGood,  // end of file, or an error: nothing will ever come again
};

// Reads everything `fd` has to offer now, passing each chunk to `take` (a
// chunk is never empty and is valid only during the call). Returns forNow
// when a read would block or was interrupted, forGood at end of file or on
// an error, such as the EIO a terminal's master side gets once the last
// process holding the terminal has gone. `fd` should be non-blocking: on a
// blocking one this returns only at end of file or on an error.
Drained drain(int fd, const std::function<void(std::string_view)>& take);

enum class Escaping {
    // One line of printable ASCII: for a failure message.
    oneLine,
    // Bytes from 0x80 up are kept, so that UTF-8 text shows as itself, and
    // each line feed also ends the line: for a dump of a whole screen.
    lines,
};

// `bytes` with line feed, carriage return, escape and backslash shown as
// \n, \r, \e and \\, and every other control byte (and DEL, and with
// Escaping::oneLine every byte from 0x80 up) as \xNN.
std::string escape(std::string_view bytes, Escaping style = Escaping::oneLine);

}  // namespace ptyio

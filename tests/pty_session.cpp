/*
 * Starts a program in a child process on a new pseudo-terminal and gathers its output in separate
 * buffers for the terminal, the optional stdout pipe and stderr. After the constructor has forked,
 * reading happens inside pump, which waitFor, finish and a stalled type call; between those calls
 * the program can block on a full terminal or pipe. finish reaps the child, keeps the result for
 * later calls and sets ended_, which tells the destructor that there is no process left to kill.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace pty {

namespace {

using Clock = std::chrono::steady_clock;

// Appends what `fd` has to offer; false once it is closed for good.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        return false;  // end of file, or EIO once the terminal's last user is gone
    }
}

// drain reads until EAGAIN, so without O_NONBLOCK it would hang as soon as a quiet descriptor ran
// empty.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

Session::Session(const std::vector<std::string>& args, const Options& options) {
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if ((options.stdoutToPipe && pipe(out) != 0) || pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid_ == 0) {
        if (options.term.empty()) {
            unsetenv("TERM");
        } else {
            setenv("TERM", options.term.c_str(), 1);
        }
        if (!options.controllingTerminal) {
            // Giving up the terminal hangs up its foreground group: this one.
            std::signal(SIGHUP, SIG_IGN);
            ioctl(STDIN_FILENO, TIOCNOTTY);
            // An ignored signal stays ignored across exec, so the default must be restored or the
            // program would never react to a hangup.
            std::signal(SIGHUP, SIG_DFL);
        }
        if (options.stdinFromDevNull) {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            close(null);
        }
        if (options.stdoutToPipe) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        }
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        // execv needs a null-terminated array and does no PATH search, so the first argument must
        // be the program's path. The pointers borrow from args, which outlives the call.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror("execv");
        // _exit skips the exit handlers and stdio buffers copied from the parent by the fork. The
        // perror text above arrives in errors_, as stderr is already the pipe.
        _exit(127);
    }
    // The parent must drop its copies of the write ends, or the pipes would never report end of
    // file.
    if (options.stdoutToPipe) {
        close(out[1]);
        outPipe_ = out[0];
        setNonBlocking(outPipe_);
    }
    close(err[1]);
    errPipe_ = err[0];
    setNonBlocking(errPipe_);
    setNonBlocking(master_);
}

Session::~Session() {
    if (!ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, outPipe_, errPipe_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// Does one round of waiting and reading. A timeout also returns true; false means that no source
// was open on entry, so closing the last one shows up on the next call.
bool Session::pump(std::chrono::milliseconds wait) {
    struct Source {
        int* fd;
        std::string* into;
    };
    Source sources[] = {{&master_, &output_}, {&outPipe_, &piped_}, {&errPipe_, &errors_}};
    std::vector<pollfd> fds;
    for (const Source& s : sources) {
        if (*s.fd >= 0 && (s.fd != &master_ || masterOpen_)) {
            fds.push_back({*s.fd, POLLIN, 0});
        }
    }
    if (fds.empty()) {
        return false;
    }
    // The result can be ignored: each open source is drained below without blocking, and one with
    // no data just yields EAGAIN.
    poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    for (Source& s : sources) {
        if (*s.fd < 0 || (s.fd == &master_ && !masterOpen_)) {
            continue;
        }
        if (!drain(*s.fd, *s.into)) {
            if (s.fd == &master_) {
                masterOpen_ = false;  // kept open: closing it would hang up the terminal
            } else {
                close(*s.fd);
                *s.fd = -1;
            }
        }
    }
    return true;
}

bool Session::waitFor(std::string_view text, Stream stream,
                      std::chrono::milliseconds deadline) {
    const std::string& seen = stream == Stream::terminal ? output_ : piped_;
    const auto end = Clock::now() + deadline;
    for (;;) {
        // Searches everything since the start, so text split across reads is found, and text that
        // arrived before the call matches at once.
        if (seen.find(text) != std::string::npos) {
            return true;
        }
        if (Clock::now() >= end || !pump(20ms)) {
            return seen.find(text) != std::string::npos;
        }
    }
}

void Session::type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pump(5ms);  // let the program read before writing more
                continue;
            }
            return;
        }
        // A write may be partial: if 4 of 10 bytes are accepted, the loop goes on with the other
        // 6.
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

Ending Session::finish(std::chrono::milliseconds deadline) {
    if (ended_) {
        return ending_;
    }
    const auto end = Clock::now() + deadline;
    bool reaped = false;
    int raw = 0;
    while (Clock::now() < end) {
        const bool open = pump(20ms);
        if (!reaped) {
            // WNOHANG gives 0 while the program runs, so raw is filled once, when the child is
            // reaped.
            reaped = waitpid(pid_, &raw, WNOHANG) == pid_;
        }
        if (reaped && !open) {
            break;
        }
        if (reaped && !masterOpen_) {
            // The program is gone; a pipe may still be held open by nobody.
            pump(0ms);
            break;
        }
    }
    // Reaching the deadline with the child already reaped is no timeout, even if another process
    // still holds the terminal open.
    if (!reaped) {
        ending_.timedOut = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
    }
    ended_ = true;
    if (WIFEXITED(raw)) {
        // The program may exit by itself just before the SIGKILL lands; it still counts as timed
        // out, not as exited.
        ending_.exited = !ending_.timedOut;
        ending_.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        ending_.signal = WTERMSIG(raw);
    }
    return ending_;
}

void Session::signal(int number) { kill(pid_, number); }

void Session::closeTerminal() {
    // Closing the master hangs up the terminal for the program. The -1 makes pump and the
    // destructor skip it.
    close(master_);
    master_ = -1;
    masterOpen_ = false;
}

std::string Session::describe() const {
    std::string text = "terminal received: \"" + escape(output_) + "\"\n";
    if (outPipe_ >= 0 || !piped_.empty()) {
        text += "stdout pipe: \"" + escape(piped_) + "\"\n";
    }
    text += "stderr: \"" + escape(errors_) + "\"\n";
    if (ended_) {
        // The pty:: is needed because the member describe hides the free function.
        text += pty::describe(ending_) + "\n";
    }
    return text;
}

std::string escape(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, byte 0xc3 would be negative and sign-extend in the %02x output; as
        // unsigned it gives \xc3.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\033': text += "\\e"; break;
            case '\\': text += "\\\\"; break;
            default:
                if (u < 0x20 || u >= 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", u);
                    text += hex;
                } else {
                    text += c;
                }
        }
    }
    return text;
}

std::string describe(const Ending& ending) {
    // Tested first, since a killed program normally also has signal 9 recorded.
    if (ending.timedOut) {
        return "still running at the deadline (killed)";
    }
    if (ending.exited) {
        return "exited with status " + std::to_string(ending.status);
    }
    return "killed by signal " + std::to_string(ending.signal);
}

}  // namespace pty

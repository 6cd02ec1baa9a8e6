// A program run on a fresh pseudo-terminal for a test (pty_session.h): the
// session forks it there with its standard streams and limits arranged as
// Options asks, then collects every byte that the terminal and the pipes
// receive while the test waits, types and signals, until the program ends.
// With Options::jobControl the forked child does not run the program
// itself: it becomes a stand-in shell (job_shell.h) and runs it as its one
// job, in a process group of its own that holds the terminal, so that the
// terminal's stop key reaches it. When the job stops, the shell takes the
// terminal back and stops itself, which is how waitStopped() sees the
// stop; continuing pid() is `fg` (or `bg`), and the shell ends as its job
// did. What the session learns of the running program, what it has read
// and where it is blocked, comes from /proc (proc_watch.h).

#include "pty_session.h"

#include "job_shell.h"
#include "ptyio.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

namespace pty {

namespace {

using Clock = std::chrono::steady_clock;

// Appends what `fd` has to offer; false once it is closed for good.
bool drain(int fd, std::string& into) {
    return ptyio::drain(fd, [&](std::string_view chunk) { into.append(chunk); }) ==
           ptyio::Drained::forNow;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes all of `bytes` to `fd`; false if a write failed.
bool writeWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The reading end of a pipe that holds `bytes`, and its writing end, or -1
// where it is closed after them (`held` false). Bytes that do not fit in
// the pipe are written by a forked process, whose pid goes to `writer`.
std::pair<int, int> pipeHolding(const std::string& bytes, bool held, pid_t& writer) {
    int in[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (bytes.size() > static_cast<std::size_t>(fcntl(in[1], F_GETPIPE_SZ))) {
        if (held) {
            throw std::runtime_error("a held input must fit in a pipe");
        }
        writer = fork();
        if (writer < 0) {
            throw std::runtime_error("fork failed");
        }
        if (writer == 0) {
            // Only the pipe: a copy of another descriptor here would keep
            // it open for as long as the writing goes on.
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
                if (fd != in[1]) {
                    close(fd);
                }
            }
            _exit(writeWhole(in[1], bytes) ? 0 : 1);
        }
    } else if (!writeWhole(in[1], bytes)) {
        throw std::runtime_error("cannot fill the input pipe");
    }
    if (held) {
        return {in[0], in[1]};
    }
    close(in[1]);
    return {in[0], -1};
}

// A regular file holding `bytes`, open for reading from its start; it has
// no name left.
int fileHolding(const std::string& bytes) {
    char name[] = "/tmp/pickone-input-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    unlink(name);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot write the input file");
    }
    return fd;
}

// Sends `fd` through the socket `to`, with its number as the message, so
// that the receiver learns where the sender holds it and shares its open
// file; -1 sends the number alone.
void sendDescriptor(int to, int fd) {
    msghdr message{};
    iovec number{&fd, sizeof fd};
    message.msg_iov = &number;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))]{};
    if (fd >= 0) {
        message.msg_control = room;
        message.msg_controllen = sizeof room;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    }
    sendmsg(to, &message, 0);
}

// The descriptor that sendDescriptor() sent, close-on-exec here, or -1;
// the number it had there goes to `number` (-1 when nothing came).
int receiveDescriptor(int from, int& number) {
    number = -1;
    msghdr message{};
    iovec data{&number, sizeof number};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))]{};
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    if (recvmsg(from, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT) !=
        static_cast<ssize_t>(sizeof number)) {
        number = -1;
        return -1;
    }
    int fd = -1;
    const cmsghdr* rights = CMSG_FIRSTHDR(&message);
    if (rights != nullptr && rights->cmsg_level == SOL_SOCKET && rights->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    }
    return fd;
}

// The caller's environment with the variables that change what a terminal
// program does set or unset on purpose (see Options).
std::vector<std::string> knownEnvironment(const Options& options) {
    return ptyio::terminalEnvironment(
        options.term.empty() ? std::nullopt : std::optional<std::string>(options.term),
        options.environment);
}

}  // namespace

Session::Session(const std::vector<std::string>& args, const Options& options) {
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if ((options.stdoutToPipe && pipe(out) != 0) || pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The child sends the copy of the terminal made below, and its number,
    // for descriptors() and terminalFlags().
    int given[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, given) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    int in = -1;
    if (options.input && options.inputInFile) {
        in = fileHolding(*options.input);
    } else if (options.input) {
        std::tie(in, inWriter_) = pipeHolding(*options.input, options.inputHeld, writer_);
    }
    const ptyio::Command command(args, knownEnvironment(options));
    if (!options.otherTerminalOn.empty() &&
        openpty(&otherMaster_, &otherSlave_, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // In the child, between the fork and the exec.
    const auto arrange = [&] {
        if (options.stdinAccess != Options::Access::asIs) {
            const char* name = ttyname(STDIN_FILENO);
            const int reopened =
                name == nullptr
                    ? -1
                    : open(name, (options.stdinAccess == Options::Access::readOnly ? O_RDONLY
                                                                                   : O_WRONLY) |
                                     O_NOCTTY);
            dup2(reopened, STDIN_FILENO);
            close(reopened);
        }
        // A shell holds its terminal open while a job runs. So does this
        // copy, which the program inherits: with all three standard streams
        // redirected, the terminal would otherwise be hung up until the
        // program opens /dev/tty.
        const int held = fcntl(STDIN_FILENO, F_DUPFD, 10);
        sendDescriptor(given[1], held);
        // Ctrl-\ ends the program with a core dump where the limits allow
        // one; the tests want none.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (!options.controllingTerminal) {
            // Giving up the terminal hangs up its foreground group: this one.
            std::signal(SIGHUP, SIG_IGN);
            ioctl(STDIN_FILENO, TIOCNOTTY);
            std::signal(SIGHUP, SIG_DFL);
        }
        if (options.stdinClosed) {
            close(STDIN_FILENO);
        }
        if (options.stdinFromDevNull) {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            close(null);
        }
        if (in >= 0) {
            dup2(in, STDIN_FILENO);
            close(in);
        }
        // Only the test writes there: a copy in the stand-in shell of
        // Options::jobControl, which runs without an exec, would keep the
        // input from ending.
        if (inWriter_ >= 0) {
            close(inWriter_);
        }
        if (options.inputNonBlocking) {
            setNonBlocking(STDIN_FILENO);
        }
        if (options.stdinFile) {
            const int file = open(options.stdinFile->c_str(), O_RDONLY);
            dup2(file, STDIN_FILENO);
            close(file);
        }
        if (options.ignoreHangup) {
            std::signal(SIGHUP, SIG_IGN);
        }
        for (const int number : options.ignoredSignals) {
            std::signal(number, SIG_IGN);
        }
        if (options.nonBlockingTerminal) {
            fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        }
        if (options.stdoutToPipe) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (options.stdoutNonBlocking) {
                fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
            }
        }
        if (options.stdoutFile) {
            const int file = open(options.stdoutFile->c_str(), O_WRONLY);
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        if (options.stdoutReaderGone) {
            int gone[2] = {-1, -1};
            if (pipe(gone) == 0) {
                close(gone[0]);
                dup2(gone[1], STDOUT_FILENO);
                close(gone[1]);
            }
        }
        if (options.stdoutClosed) {
            close(STDOUT_FILENO);
        }
        if (!options.stderrToTerminal) {
            dup2(err[1], STDERR_FILENO);
        }
        close(err[0]);
        close(err[1]);
        if (options.stderrClosed) {
            close(STDERR_FILENO);
        }
        if (otherSlave_ >= 0) {
            for (const int fd : options.otherTerminalOn) {
                dup2(otherSlave_, fd);
            }
            close(otherSlave_);
            close(otherMaster_);
        }
        if (options.descriptorLimit > 0) {
            // What the test runner left open would count against the limit.
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
                if (fd != held) {
                    close(fd);
                }
            }
            const auto limit = static_cast<rlim_t>(options.descriptorLimit);
            const rlimit descriptors{limit, limit};
            setrlimit(RLIMIT_NOFILE, &descriptors);
        }
        if (options.addressSpaceLimitMiB > 0) {
            const auto limit = static_cast<rlim_t>(options.addressSpaceLimitMiB) << 20U;
            const rlimit space{limit, limit};
            setrlimit(RLIMIT_AS, &space);
        }
        if (options.jobControl) {
            runAsJob(command, options);
        }
    };
    const ptyio::Spawned child =
        ptyio::spawnOnTerminal(command, options.rows, options.columns, arrange);
    pid_ = child.pid;
    master_ = child.master;
    // Held until the end: when the program's last descriptor of the
    // terminal closes, the kernel may drop what it wrote just before and
    // not read yet (seen about once in a thousand runs on a loaded
    // machine), so the end of a run is told by its exit instead.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    close(given[1]);
    given_ = given[0];
    jobControl_ = options.jobControl;
    holdStdout_ = options.holdStdout;
    inPipe_ = in;
    if (otherMaster_ >= 0) {
        setNonBlocking(otherMaster_);
    }
    if (options.stdoutToPipe) {
        close(out[1]);
        outPipe_ = out[0];
        setNonBlocking(outPipe_);
    }
    close(err[1]);
    errPipe_ = err[0];
    setNonBlocking(errPipe_);
}

Session::~Session() {
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, outPipe_, errPipe_, inPipe_, inWriter_, otherMaster_,
                   otherSlave_, given_, keptTerminal_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (writer_ > 0) {
        kill(writer_, SIGKILL);
        waitpid(writer_, nullptr, 0);
    }
}

bool Session::pump(std::chrono::milliseconds wait) {
    struct Source {
        int* fd;
        std::string* into;
    };
    const Source sources[] = {{&master_, &output_},
                              {&outPipe_, &piped_},
                              {&errPipe_, &errors_},
                              {&otherMaster_, &otherOutput_}};
    const auto held = [&](const int* fd) { return fd == &outPipe_ && holdStdout_; };
    std::vector<pollfd> fds;
    for (const Source& s : sources) {
        if (*s.fd >= 0 && (s.fd != &master_ || masterOpen_) && !held(s.fd)) {
            fds.push_back({*s.fd, POLLIN, 0});
        }
    }
    if (fds.empty()) {
        return false;
    }
    poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    for (const Source& s : sources) {
        if (*s.fd < 0 || (s.fd == &master_ && !masterOpen_) || held(s.fd)) {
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

bool Session::waitIn(const std::string& seen, std::string_view text, std::size_t from,
                     std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (seen.size() >= from && seen.find(text, from) != std::string::npos) {
            return true;
        }
        if (Clock::now() >= end || !pump(20ms)) {
            return seen.size() >= from && seen.find(text, from) != std::string::npos;
        }
    }
}

bool Session::waitFor(std::string_view text, std::size_t from, std::chrono::milliseconds deadline) {
    return waitIn(output_, text, from, deadline);
}

bool Session::waitForStdout(std::string_view text, std::chrono::milliseconds deadline) {
    return waitIn(piped_, text, 0, deadline);
}

void Session::typeOther(std::string_view keys) {
    if (otherMaster_ < 0 ||
        write(otherMaster_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        ADD_FAILURE() << "cannot type on the second terminal";
    }
}

void Session::type(std::string_view keys) {
    if (readBefore_ < 0) {
        readBefore_ = bytesRead(program());
    }
    typed_ += keys.size();
    while (!keys.empty()) {
        const ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pump(5ms);  // let the program read before writing more
                continue;
            }
            return;
        }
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
        reaped = waitpid(pid_, &raw, WNOHANG) == pid_;
        if (reaped) {
            // Everything it wrote is waiting in the terminal and the pipes
            // now; a read of the terminal first lets the kernel pass on what
            // it still holds.
            if (open) {
                pump(0ms);
            }
            break;
        }
    }
    if (!reaped) {
        ending_.timedOut = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
    }
    ended_ = true;
    if (WIFEXITED(raw)) {
        ending_.exited = !ending_.timedOut;
        ending_.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        ending_.signal = WTERMSIG(raw);
    }
    return ending_;
}

void Session::signal(int number) {
    if (pid_ > 0) {
        kill(pid_, number);
    }
}

void Session::signalProgram(int number) {
    const pid_t watched = program();
    if (watched > 0) {
        kill(watched, number);
    }
}

std::string Session::unreadInput() {
    std::string left;
    if (inPipe_ >= 0) {
        setNonBlocking(inPipe_);
        drain(inPipe_, left);
    }
    return left;
}

void Session::feedInput(std::string_view bytes) {
    if (inWriter_ < 0 || !writeWhole(inWriter_, bytes)) {
        throw std::runtime_error("cannot feed the input: no held pipe, or its reader has gone");
    }
}

void Session::closeInput() {
    if (inWriter_ >= 0) {
        close(inWriter_);
        inWriter_ = -1;
    }
}

bool Session::inputTaken() const {
    int queued = 0;
    return inPipe_ >= 0 && ioctl(inPipe_, FIONREAD, &queued) == 0 && queued == 0;
}

void Session::closeTerminal() {
    close(master_);
    master_ = -1;
    masterOpen_ = false;
}

bool Session::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        if (!pump(5ms)) {
            std::this_thread::sleep_for(5ms);  // nothing left to read; only poll
        }
    }
    return true;
}

bool Session::readUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    char piece[256];
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        pollfd terminal{master_, POLLIN, 0};
        if (!masterOpen_) {
            std::this_thread::sleep_for(5ms);  // nothing left to read; only poll
            continue;
        }
        if (poll(&terminal, 1, 5) <= 0) {
            continue;
        }
        const ssize_t n = read(master_, piece, sizeof piece);
        if (n > 0) {
            output_.append(piece, static_cast<std::size_t>(n));
        }
    }
    return true;
}

bool Session::waitStopped(std::chrono::milliseconds deadline) {
    bool stopped = false;
    waitUntil(
        [&] {
            siginfo_t info{};
            // WNOWAIT leaves an ending for finish() to collect.
            if (waitid(P_PID, static_cast<id_t>(pid_), &info,
                       WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0 ||
                info.si_pid != pid_) {
                return false;
            }
            stopped = info.si_code == CLD_STOPPED;
            return true;
        },
        deadline);
    // What it wrote before the stop may still be on its way: a read lets the
    // kernel pass on all of it, as nothing more comes while it is stopped.
    if (stopped) {
        pump(0ms);
    }
    return stopped;
}

bool Session::waitForRead(std::chrono::milliseconds deadline) {
    if (readBefore_ < 0) {
        readBefore_ = bytesRead(program());
    }
    // Typed bytes reach the program's input queue a moment after the write,
    // so an empty queue alone would not tell; the count of bytes it read does.
    return waitUntil(
        [&] {
            const pid_t watched = program();
            return bytesRead(watched) >= readBefore_ + static_cast<long long>(typed_) &&
                   waitingForAKey(watched) && !signalPending(watched);
        },
        deadline);
}

// The stand-in shell has one child: the job.
pid_t Session::program() const { return jobControl_ ? firstChild(pid_) : pid_; }

bool Session::waitBlockedWriting(int fd, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        const pid_t watched = program();
        if (watched > 0 && blockedIn(watched, Call::write, fd)) {
            return true;
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            return false;  // it has ended
        }
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

termios Session::modes() const {
    termios modes{};
    if (tcgetattr(master_, &modes) != 0) {
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    }
    return modes;
}

termios Session::otherModes() const {
    termios now{};
    if (otherMaster_ < 0 || tcgetattr(otherMaster_, &now) != 0) {
        throw std::runtime_error("no second terminal");
    }
    return now;
}

void Session::fillTerminal(char filler) {
    const int flags = fcntl(slave_, F_GETFL);
    fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
    const std::string block(512, filler);
    // The kernel moves what the queue holds on to the reading side's own
    // buffer a moment later, which makes room again: full means a round
    // after such a moment that takes not one byte more.
    const auto end = Clock::now() + kDeadline;
    for (bool took = true; took && Clock::now() < end;) {
        took = false;
        while (write(slave_, block.data(), block.size()) > 0) {
            took = true;
        }
        while (write(slave_, block.data(), 1) > 0) {  // byte by byte into what room is left
            took = true;
        }
        std::this_thread::sleep_for(5ms);
    }
    fcntl(slave_, F_SETFL, flags);
}

void Session::collectStdout() {
    holdStdout_ = false;
    if (outPipe_ >= 0) {
        drain(outPipe_, piped_);
    }
}

std::size_t Session::stdoutQueued() const {
    int queued = 0;
    return outPipe_ >= 0 && ioctl(outPipe_, FIONREAD, &queued) == 0
               ? static_cast<std::size_t>(queued)
               : 0;
}

std::size_t Session::stdoutCapacity() const {
    const int size = outPipe_ >= 0 ? fcntl(outPipe_, F_GETPIPE_SZ) : -1;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::chrono::milliseconds Session::processorTime() const { return pty::processorTime(program()); }

long Session::peakMemoryKiB() const {
    return static_cast<long>(procNumber(pid_, "status", "VmHWM:"));
}

void Session::receiveGiven() {
    if (heldAt_ != -2) {
        return;
    }
    // Sent before the exec, so long before anything asks.
    pollfd sent{given_, POLLIN, 0};
    heldAt_ = -1;
    if (poll(&sent, 1, static_cast<int>(kDeadline.count())) == 1) {
        keptTerminal_ = receiveDescriptor(given_, heldAt_);
    }
    close(given_);
    given_ = -1;
}

std::vector<Descriptor> Session::descriptors() {
    receiveGiven();
    const pid_t watched = program();
    return watched > 0 ? descriptorsBeyondStreams(watched, heldAt_) : std::vector<Descriptor>();
}

std::string Session::streamPath(int fd) const {
    const pid_t watched = program();
    return watched > 0 ? descriptorPath(watched, fd) : std::string();
}

int Session::terminalFlags() {
    receiveGiven();
    return keptTerminal_ >= 0 ? fcntl(keptTerminal_, F_GETFL) : -1;
}

void Session::resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &size);
}

std::string Session::describe() const {
    std::string text = "terminal received: \"" + escape(output_) + "\"\n";
    if (outPipe_ >= 0 || !piped_.empty()) {
        text += "stdout pipe: \"" + escape(piped_) + "\"\n";
    }
    text += "stderr: \"" + escape(errors_) + "\"\n";
    if (ended_) {
        text += pty::describe(ending_) + "\n";
    }
    return text;
}

std::string escape(std::string_view bytes) { return ptyio::escape(bytes); }

std::size_t count(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        // Found at every place without moving on: the count would never end.
        ADD_FAILURE() << "pty::count() of an empty needle";
        return 0;
    }
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

std::string asShown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return shown;
}

std::string describe(const Ending& ending) {
    if (ending.timedOut) {
        return "it was still running at the deadline (and was killed)";
    }
    if (ending.exited) {
        return "it exited with status " + std::to_string(ending.status);
    }
    return "it was killed by signal " + std::to_string(ending.signal) + " (" +
           strsignal(ending.signal) + ")";
}

testing::AssertionResult exitedWith(const Ending& ending, int status) {
    if (ending.exited && ending.status == status) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "expected to exit with status " << status << ", but " << describe(ending);
}

testing::AssertionResult killedBy(const Ending& ending, int signal) {
    if (!ending.exited && !ending.timedOut && ending.signal == signal) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "expected to be killed by signal " << signal << ", but " << describe(ending);
}

termios freshModes() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios modes{};
    tcgetattr(master, &modes);
    close(slave);
    close(master);
    return modes;
}

termios withoutEcho(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    return modes;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describe(const termios& modes) {
    char text[128];
    std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o cc", modes.c_iflag,
                  modes.c_oflag, modes.c_cflag, modes.c_lflag);
    std::string all = text;
    for (const cc_t c : modes.c_cc) {
        all += ' ' + std::to_string(c);
    }
    return all;
}

}  // namespace pty

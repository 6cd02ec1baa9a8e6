#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>
#include <system_error>

#include "expected.h"
#include "ptyio.h"

namespace driver {

namespace {

using namespace std::chrono_literals;

// --show has no marker to wait for: the first frame is taken as complete
// once the picker has been quiet this long.
constexpr auto kQuiet = 500ms;

// What a terminal sends for Down (expected::kDown or kDownApplication)
// depends on its cursor-key mode, which a program may switch to
// "application" (ESC [ ? 1 h); dialog does, whiptail and pickone do not.
// The driver follows what each one asked for.
constexpr std::string_view kApplicationOn = "\033[?1h", kApplicationOff = "\033[?1l";

// Everything the picker writes passes through here. Only a tail is kept, so
// that the driver's own memory, which a forked child starts from, stays small
// whatever the picker writes.
class Screen {
  public:
    void add(std::string_view chunk) {
        const std::size_t before = tail_.size();
        tail_.append(chunk);
        noteMode(before);
        if (!marker_.empty() && !seen_) {
            seen_ = find(before, marker_) != std::string::npos;
        }
        if (tail_.size() > kKeep * 4) {
            tail_.erase(0, tail_.size() - kKeep);
        }
    }
    void expect(std::string marker) {
        marker_ = std::move(marker);
        seen_ = false;
    }
    bool seen() const { return seen_; }
    bool application() const { return application_; }
    const std::string& tail() const { return tail_; }

  private:
    static constexpr std::size_t kKeep = 16384;

    std::size_t find(std::size_t before, std::string_view what) const {
        const std::size_t from = before >= what.size() ? before - what.size() + 1 : 0;
        return tail_.find(what, from);
    }
    // Of the mode switches among the new bytes, the last one counts.
    void noteMode(std::size_t before) {
        // Both switches share their first four bytes; the fifth tells them
        // apart, and may come with the next chunk.
        const std::string_view common = kApplicationOn.substr(0, 4);
        std::size_t last = std::string::npos;
        for (std::size_t at = tail_.find(common, before >= 4 ? before - 4 : 0);
             at != std::string::npos; at = tail_.find(common, at + 1)) {
            last = at;
        }
        if (last != std::string::npos && last + kApplicationOn.size() <= tail_.size()) {
            const std::string_view switched(tail_.data() + last, kApplicationOn.size());
            if (switched == kApplicationOn || switched == kApplicationOff) {
                application_ = switched == kApplicationOn;
            }
        }
    }

    std::string tail_, marker_;
    bool seen_ = false, application_ = false;
};

// The stack limit every picker gets: the kernel takes a quarter of it for
// the arguments, and 100,000 options are more than the usual 8 MiB allows.
constexpr rlim_t kStack = 64UL << 20;

// A picker started on its own terminal, its standard error on a pipe, and
// its standard input on another when it is fed from one.
struct Child {
    pid_t pid = -1;
    int master = -1;
    int errors = -1;
    int input = -1;  // the writing end, non-blocking; -1: the terminal is its input
    Clock::time_point start;
};

// Whether the first frame is complete, given what has arrived and how long
// the picker has been quiet since.
using FrameTest = std::function<bool(const Screen&, Clock::duration quiet)>;

ptyio::Command commandFor(const Picker& picker, const Scenario& scenario, const Wrapper& wrapper) {
    std::vector<std::string> args = wrapper.args;
    // A bare run starts in /, where a path given relative to here would not lead.
    args.push_back(wrapper.bare ? std::filesystem::absolute(picker.path).string() : picker.path);
    const std::vector<std::string> own = picker.arguments(scenario);
    args.insert(args.end(), own.begin(), own.end());
    if (wrapper.bare) {
        std::vector<std::string> bare = {std::string("TERM=") + kTerm,
                                         std::string("LC_ALL=") + ptyio::kLocale};
        for (const char* name : {"HOME", "PATH"}) {
            if (const char* value = std::getenv(name)) {
                bare.push_back(std::string(name) + "=" + value);
            }
        }
        return {std::move(args), std::move(bare)};
    }
    return {std::move(args), ptyio::terminalEnvironment(kTerm)};
}

// Starts `command` on a fresh terminal of `window` with its standard error
// on a pipe, its standard input on another if `piped`, in the folder / if
// `atRoot`; the clock starts just before the fork. Throws std::system_error
// when it cannot.
Child startChild(const ptyio::Command& command, Window window, bool atRoot, bool piped) {
    int err[2];
    int in[2] = {-1, -1};
    if (pipe2(err, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    if (piped && pipe2(in, O_CLOEXEC) != 0) {
        const int failure = errno;
        close(err[0]);
        close(err[1]);
        throw std::system_error(failure, std::generic_category(), "pipe");
    }
    const int errorsIn = err[1], inputOut = in[0];
    const std::function<void()> beforeExec = [errorsIn, inputOut, atRoot] {
        dup2(errorsIn, STDERR_FILENO);
        if (inputOut >= 0) {
            dup2(inputOut, STDIN_FILENO);
        }
        rlimit stack{};
        getrlimit(RLIMIT_STACK, &stack);
        if (stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur < kStack) {
            stack.rlim_cur =
                stack.rlim_max == RLIM_INFINITY ? kStack : std::min(kStack, stack.rlim_max);
            setrlimit(RLIMIT_STACK, &stack);
        }
        if (atRoot && chdir("/") != 0) {
            _exit(127);
        }
    };
    const auto closeAll = [&] {
        for (const int fd : {err[0], err[1], in[0], in[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    };
    Child child;
    child.errors = err[0];
    child.input = in[1];
    try {
        child.start = Clock::now();
        const ptyio::Spawned spawned =
            ptyio::spawnOnTerminal(command, window.rows, window.columns, beforeExec);
        child.pid = spawned.pid;
        child.master = spawned.master;
    } catch (const std::system_error&) {
        closeAll();
        throw;
    }
    close(err[1]);
    if (piped) {
        close(in[0]);
        fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    }
    return child;
}

std::string keysFor(const Scenario& scenario, bool application) {
    std::string keys;
    for (int i = 0; i < scenario.downs; ++i) {
        keys += application ? expected::kDownApplication : expected::kDown;
    }
    keys += expected::kEnter;
    return keys;
}

// Reads everything the child writes into `screen` until its terminal
// closes, feeds it `input` on its pipe meanwhile, if it has one, closing the
// pipe after the last line, and types the scenario's keys once `complete`
// says the first frame is complete. Gives up at `deadline`.
Drive drive(Child& child, const Scenario& scenario, const std::string& input, Screen& screen,
            const FrameTest& complete, std::chrono::seconds deadline) {
    Drive driven;
    std::string keys;
    std::size_t typed = 0, fed = 0;
    Clock::time_point lastOutput = child.start;
    const auto take = [&](std::string_view chunk) {
        screen.add(chunk);
        lastOutput = Clock::now();
    };
    for (bool open = true; open;) {
        const Clock::time_point now = Clock::now();
        if (now - child.start > deadline) {
            driven.hung = true;
            break;
        }
        if (!driven.framed && complete(screen, now - lastOutput)) {
            driven.framed = true;
            driven.frameAt = now;
            keys = keysFor(scenario, screen.application());
        }
        pollfd fds[2] = {{child.master, POLLIN, 0}, {child.input, POLLOUT, 0}};
        if (typed < keys.size()) {
            fds[0].events |= POLLOUT;
        }
        poll(fds, child.input >= 0 ? 2 : 1, 50);
        if (typed < keys.size() && (fds[0].revents & POLLOUT) != 0) {
            const ssize_t n = write(child.master, keys.data() + typed, keys.size() - typed);
            typed += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (child.input >= 0 && (fds[1].revents & (POLLOUT | POLLERR)) != 0) {
            const ssize_t n = write(child.input, input.data() + fed, input.size() - fed);
            fed += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (fed == input.size() || (n < 0 && errno != EAGAIN)) {
                close(child.input);
                child.input = -1;
            }
        }
        // Closed for good: the picker's last hold on the terminal is gone.
        open = ptyio::drain(child.master, take) == ptyio::Drained::forNow;
    }
    return driven;
}

// Reaps the child, killed first if it hung, and collects its standard
// error, which is complete once the child has ended.
Ending reap(const Child& child, bool hung) {
    if (hung) {
        kill(child.pid, SIGKILL);
    }
    Ending ending;
    wait4(child.pid, &ending.status, 0, &ending.usage);
    ending.end = Clock::now();
    ptyio::drain(child.errors, [&](std::string_view chunk) { ending.errors.append(chunk); });
    close(child.errors);
    close(child.master);
    if (child.input >= 0) {
        close(child.input);
    }
    return ending;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Why the picker did not report the scenario's choice where it should;
// empty when it did.
std::string choiceFailure(const Picker& picker, const Scenario& scenario, const std::string& errors,
                          const std::string& tail) {
    const std::string choice = picker.choice(scenario);
    const bool reported =
        picker.choiceOnStderr
            ? errors == choice
            : errors.empty() && (choice.empty() || endsWith(tail, choice + "\r\n"));
    if (reported) {
        return {};
    }
    const std::string lastBytes = tail.substr(tail.size() - std::min<std::size_t>(tail.size(), 80));
    return "did not report \"" + choice + "\"; stderr \"" + ptyio::escape(errors) +
           "\", terminal ends \"" + ptyio::escape(lastBytes) + "\"";
}

// Why the run did not go as expected; empty when it did.
std::string failureOf(const Picker& picker, const Scenario& scenario, const Outcome& outcome,
                      const std::string& tail, std::chrono::seconds deadline) {
    const int status = outcome.ending.status;
    if (outcome.drive.hung) {
        return "still running after " + std::to_string(deadline.count()) + " s";
    }
    if (!outcome.drive.framed) {
        return "ended before its first frame was complete";
    }
    if (!WIFEXITED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    if (WEXITSTATUS(status) != 0) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return choiceFailure(picker, scenario, outcome.ending.errors, tail);
}

// Starts the picker, under `wrapper` if it names a program, drives it
// through the scenario and checks how it ended.
Outcome runPicker(const Picker& picker, const Scenario& scenario, Screen& screen,
                  const FrameTest& complete, const Wrapper& wrapper = {}) {
    const ptyio::Command command = commandFor(picker, scenario, wrapper);
    const std::string input = picker.optionsFromPipe ? pipedOptions(scenario) : std::string();
    Outcome outcome;
    try {
        Child child = startChild(command, scenario.window, wrapper.bare, picker.optionsFromPipe);
        outcome.start = child.start;
        outcome.drive = drive(child, scenario, input, screen, complete, wrapper.deadline);
        outcome.ending = reap(child, outcome.drive.hung);
    } catch (const std::system_error& e) {
        outcome.failure = e.what();
        return outcome;
    }
    outcome.failure = failureOf(picker, scenario, outcome, screen.tail(), wrapper.deadline);
    return outcome;
}

}  // namespace

Outcome runToMarker(const Picker& picker, const Scenario& scenario, const Wrapper& wrapper) {
    Screen screen;
    screen.expect(picker.firstFrame(scenario));
    const FrameTest markerSeen = [settle = wrapper.settle](const Screen& s, Clock::duration quiet) {
        return s.seen() && quiet >= settle;
    };
    return runPicker(picker, scenario, screen, markerSeen, wrapper);
}

int showRun(const Picker& picker, const Scenario& scenario) {
    const FrameTest quiet = [](const Screen& s, Clock::duration silence) {
        if (s.tail().empty() || silence <= kQuiet) {
            return false;
        }
        std::cout << ptyio::escape(s.tail(), ptyio::Escaping::lines)
                  << "\n-- first frame ends here --\n";
        return true;
    };
    Screen screen;
    const Outcome outcome = runPicker(picker, scenario, screen, quiet);
    std::cout << ptyio::escape(screen.tail(), ptyio::Escaping::lines)
              << "\n-- stderr: " << ptyio::escape(outcome.ending.errors, ptyio::Escaping::lines)
              << '\n';
    std::cout << (outcome.failure.empty() ? "ok" : outcome.failure) << '\n';
    return outcome.failure.empty() ? 0 : 1;
}

std::string firstLine(const std::string& command) {
    std::string line;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            line = buffer;
        }
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

}  // namespace driver

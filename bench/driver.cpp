// The benchmark's driver: starts each picker the way a user meets it, times
// it and counts what it does.
//
// Every run gets a fresh 80x24 pseudo-terminal. The driver waits until the
// picker's first frame has arrived, types K Down keys and Enter in one write,
// as a held-down key and a quick Enter would, reads everything the picker
// writes and waits for it to end. Wall time runs from just before the fork to
// the moment the child is reaped; CPU time and peak memory are the child's
// own, from wait4. The pickers take turns run by run, so that a slow spell of
// the machine falls on all of them alike, and each figure is a median.
// Then each picker runs again under callgrind and under strace, which count
// its instructions and system calls: figures that, unlike times, repeat.
//
// The child starts as a fork of this driver, and the kernel counts that
// copy in its peak memory; the driver therefore keeps only a tail of what
// it reads, so that its own half a megabyte stays below any picker's.

#include <curses.h>  // only for the version of the shared library
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "expected.h"
#include "ptyio.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every picker sees the same terminal, whatever the caller's is.
constexpr const char* kTerm = "xterm-256color";
constexpr const char* kLocale = "C.UTF-8";
constexpr unsigned short kRows = 24, kColumns = 80;
constexpr const char* kTitle = "Pick one";
constexpr auto kDeadline = 20s;  // a run that takes longer has hung
// --show has no marker to wait for: the first frame is taken as complete
// once the picker has been quiet this long.
constexpr auto kQuiet = 500ms;
constexpr unsigned kShuffleSeed = 20;  // the same orders in every invocation

// What pickone is held to. Each is a ceiling on a ratio or a time of
// pickone's; the verdicts at the end of the report say which are met.
//
// N = 20, K = 0: pickone's wall time over the faster peer's (dialog or
// whiptail): starting a menu takes pickone at most two thirds of their time.
constexpr double kStartOverPeer = 0.65;
// N = 20, K = 50: the same with keys typed, where each key redraws the frame.
constexpr double kKeysOverPeer = 0.9;
// N = 20, K = 0: pickone's wall time over the curses floor's: the menu may
// add at most 15 % to starting and leaving curses.
constexpr double kStartOverCursesFloor = 1.15;
// N = 20, K = 0: the same for the portable build (--portable), which has no
// shared library to load: it starts no slower than the floor, a curses
// program built the default way.
constexpr double kPortableStartOverCursesFloor = 1.0;
// N = 1000, K = 50: wall milliseconds per key, a thousand lines redrawn each
// time; just under a frame of a 60 Hz screen.
constexpr double kMsPerKey = 16;

// What a terminal sends for Down (expected::kDown or kDownApplication)
// depends on its cursor-key mode, which a program may switch to
// "application" (ESC [ ? 1 h); dialog does, whiptail and pickone do not.
// The driver follows what each one asked for.
constexpr std::string_view kApplicationOn = "\033[?1h", kApplicationOff = "\033[?1l";

struct Scenario {
    int options;
    int downs;
};

constexpr Scenario kScenarios[] = {{20, 0}, {20, 50}, {1000, 50}};

std::string optionText(int index) { return "option " + std::to_string(index + 1); }

// What a picker stands for in the comparison; the verdicts find pickers by it.
enum class Role {
    subject,      // pickone: every ratio is its figure over another picker's
    peer,         // a menu users know: dialog, whiptail
    cursesFloor,  // the least a curses program does: one line, one key
    writeFloor,   // pickone's frames written with no curses: what the bytes cost
    portable,     // the static build of pickone (--portable), measured beside it
    otherBuild,   // another build of pickone (--other), measured beside it
};

struct Picker {
    std::string name;
    Role role;
    std::string path;  // empty: not installed
    std::function<std::vector<std::string>(const Scenario&)> arguments;
    // Bytes whose arrival means the first frame is complete on the screen.
    std::function<std::string(const Scenario&)> firstFrame;
    // The choice it must report, and where: on the terminal after the last
    // frame, or alone on stderr. Empty: it reports none.
    std::function<std::string(const Scenario&)> choice;
    bool choiceOnStderr = false;
};

struct Run {
    std::string failure;  // empty when the run went as expected
    double frameMs = 0, wallMs = 0, cpuMs = 0;
    long rssKiB = 0;
};

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double millis(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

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

// ---- One run ----

// A picker started on its own terminal, its standard error on a pipe.
struct Child {
    pid_t pid = -1;
    int master = -1;
    int errors = -1;
    Clock::time_point start;
};

// Whether the first frame is complete, given what has arrived and how long
// the picker has been quiet since.
using FrameTest = std::function<bool(const Screen&, Clock::duration quiet)>;

// What driving the picker came to.
struct Drive {
    bool framed = false;
    Clock::time_point frameAt{};  // when the first frame was seen complete
    bool hung = false;            // still running at the deadline
};

// How the picker ended, and all it wrote on its standard error.
struct Ending {
    int status = 0;
    rusage usage{};
    Clock::time_point end;
    std::string errors;
};

// A program the picker runs under, such as a counting tool, how long a run
// may take with it, how long the picker must have been quiet after its
// first frame before the keys are typed, and whether it sees the caller's
// environment. No program: the picker runs on its own.
struct Wrapper {
    std::vector<std::string> args;  // the program and its options, before the picker's
    std::chrono::seconds deadline = kDeadline;
    std::chrono::milliseconds settle{0};
    // TERM, LC_ALL, HOME and PATH alone, and / as the working directory, so
    // that what the picker counts is the same from any shell and folder
    // (getenv looks through every variable, and the counts were seen to
    // change with the folder as well).
    bool bare = false;
};

struct Outcome {
    Clock::time_point start;
    Drive drive;
    Ending ending;
    std::string failure;  // empty when the run went as expected
};

ptyio::Command commandFor(const Picker& picker, const Scenario& scenario, const Wrapper& wrapper) {
    std::vector<std::string> args = wrapper.args;
    // A bare run starts in /, where a path given relative to here would not lead.
    args.push_back(wrapper.bare ? std::filesystem::absolute(picker.path).string() : picker.path);
    const std::vector<std::string> own = picker.arguments(scenario);
    args.insert(args.end(), own.begin(), own.end());
    if (wrapper.bare) {
        std::vector<std::string> bare = {std::string("TERM=") + kTerm,
                                         std::string("LC_ALL=") + kLocale};
        for (const char* name : {"HOME", "PATH"}) {
            if (const char* value = std::getenv(name)) {
                bare.push_back(std::string(name) + "=" + value);
            }
        }
        return {std::move(args), std::move(bare)};
    }
    // LINES and COLUMNS would override the terminal's own size.
    return {std::move(args), ptyio::environmentWith({{"TERM", kTerm},
                                                     {"LC_ALL", kLocale},
                                                     {"LINES", std::nullopt},
                                                     {"COLUMNS", std::nullopt}})};
}

// Starts `command` on a fresh terminal with its standard error on a pipe,
// in the folder / if `atRoot`; the clock starts just before the fork.
// Throws std::system_error when it cannot.
Child startChild(const ptyio::Command& command, bool atRoot) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    const int errorsIn = err[1];
    std::function<void()> errorsToPipe = [errorsIn] { dup2(errorsIn, STDERR_FILENO); };
    if (atRoot) {
        errorsToPipe = [errorsIn] {
            dup2(errorsIn, STDERR_FILENO);
            if (chdir("/") != 0) {
                _exit(127);
            }
        };
    }
    Child child;
    child.errors = err[0];
    try {
        child.start = Clock::now();
        const ptyio::Spawned spawned =
            ptyio::spawnOnTerminal(command, kRows, kColumns, errorsToPipe);
        child.pid = spawned.pid;
        child.master = spawned.master;
    } catch (const std::system_error&) {
        close(err[0]);
        close(err[1]);
        throw;
    }
    close(err[1]);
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
// closes, and types the scenario's keys once `complete` says the first frame
// is complete. Gives up at `deadline`.
Drive drive(const Child& child, const Scenario& scenario, Screen& screen, const FrameTest& complete,
            std::chrono::seconds deadline) {
    Drive drive;
    std::string keys;
    std::size_t typed = 0;
    Clock::time_point lastOutput = child.start;
    const auto take = [&](std::string_view chunk) {
        screen.add(chunk);
        lastOutput = Clock::now();
    };
    for (bool open = true; open;) {
        const Clock::time_point now = Clock::now();
        if (now - child.start > deadline) {
            drive.hung = true;
            break;
        }
        if (!drive.framed && complete(screen, now - lastOutput)) {
            drive.framed = true;
            drive.frameAt = now;
            keys = keysFor(scenario, screen.application());
        }
        pollfd fds{child.master, POLLIN, 0};
        if (typed < keys.size()) {
            fds.events |= POLLOUT;
        }
        poll(&fds, 1, 50);
        if (typed < keys.size() && (fds.revents & POLLOUT) != 0) {
            const ssize_t n = write(child.master, keys.data() + typed, keys.size() - typed);
            typed += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        // Closed for good: the picker's last hold on the terminal is gone.
        open = ptyio::drain(child.master, take) == ptyio::Drained::forNow;
    }
    return drive;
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
    Outcome outcome;
    try {
        const Child child = startChild(command, wrapper.bare);
        outcome.start = child.start;
        outcome.drive = drive(child, scenario, screen, complete, wrapper.deadline);
        outcome.ending = reap(child, outcome.drive.hung);
    } catch (const std::system_error& e) {
        outcome.failure = e.what();
        return outcome;
    }
    outcome.failure = failureOf(picker, scenario, outcome, screen.tail(), wrapper.deadline);
    return outcome;
}

// A run in which the first frame is complete when its marker has arrived
// and the picker has been quiet for the wrapper's settling time since.
Outcome runToMarker(const Picker& picker, const Scenario& scenario, const Wrapper& wrapper = {}) {
    Screen screen;
    screen.expect(picker.firstFrame(scenario));
    const FrameTest markerSeen = [settle = wrapper.settle](const Screen& s, Clock::duration quiet) {
        return s.seen() && quiet >= settle;
    };
    return runPicker(picker, scenario, screen, markerSeen, wrapper);
}

// One timed run.
Run measureRun(const Picker& picker, const Scenario& scenario) {
    const Outcome outcome = runToMarker(picker, scenario);
    Run run;
    run.failure = outcome.failure;
    run.frameMs = millis(outcome.drive.frameAt - outcome.start);
    run.wallMs = millis(outcome.ending.end - outcome.start);
    run.cpuMs = millis(outcome.ending.usage.ru_utime) + millis(outcome.ending.usage.ru_stime);
    run.rssKiB = outcome.ending.usage.ru_maxrss;
    return run;
}

// One run, its bytes dumped: the first frame (taken as complete after a
// quiet spell), all that the terminal got and the standard error. Returns
// the exit status for the driver.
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

// ---- The pickers ----

std::vector<std::string> menuItems(const Scenario& s) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(s.options));
    for (int i = 0; i < s.options; ++i) {
        args.push_back(optionText(i));
    }
    return args;
}

// dialog and whiptail take a tag and a description per item; the tag is
// what they print, so it carries the option's text and the description is
// left empty. "0 0 0" lets them size the box to the terminal.
std::vector<std::string> tagged(const Scenario& s) {
    std::vector<std::string> args = {"--menu", kTitle, "0", "0", "0"};
    for (const std::string& text : menuItems(s)) {
        args.push_back(text);
        args.emplace_back();
    }
    return args;
}

// pickone's command line and frames, run from `path`; the write floor and
// another build take the same.
Picker pickoneAt(std::string name, Role role, std::string path) {
    return {std::move(name), role, std::move(path),
            [](const Scenario& s) {
                std::vector<std::string> args = menuItems(s);
                args.insert(args.begin(), kTitle);
                return args;
            },
            // The whole list is drawn; its last line closes the frame.
            [](const Scenario& s) {
                return expected::kPlain + optionText(s.options - 1) + expected::kLineEnd;
            },
            // Down wraps from the last option to the first.
            [](const Scenario& s) { return optionText(s.downs % s.options); }};
}

// Both peers stop at the last option and show only what fits. Their first
// frame is complete with the last piece each draws: dialog its button row
// (the word Cancel, between attribute changes), whiptail the bottom right
// corner of its box (docs/benchmark.md says how this was found; `--show`
// dumps the bytes).
Picker peer(const std::string& name, const std::string& lastPiece) {
    return {name,
            Role::peer,
            ptyio::findOnPath(name),
            tagged,
            [lastPiece](const Scenario&) { return lastPiece; },
            [](const Scenario& s) { return optionText(std::min(s.downs, s.options - 1)); },
            true};
}

// ---- Settings ----

struct Settings {
    int runs = 51;
    std::string pickone = PICKONE_BINARY, cursesFloor = CURSES_FLOOR_BINARY,
                writeFloor = WRITE_FLOOR_BINARY, portable, other;
    bool counts = true;  // --no-counts: wall times alone
    int countRuns = 1;   // runs per count; counts repeat, so one is enough
    std::string show;    // --show: the one picker to run
    Scenario showScenario{20, 0};
};

// The settings from the command line; nothing when it makes no sense.
std::optional<Settings> readSettings(int argc, char* argv[]) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            settings.runs = std::atoi(argv[++i]);
        } else if (arg == "--pickone" && hasValue) {
            settings.pickone = argv[++i];
        } else if (arg == "--curses-floor" && hasValue) {
            settings.cursesFloor = argv[++i];
        } else if (arg == "--write-floor" && hasValue) {
            settings.writeFloor = argv[++i];
        } else if (arg == "--portable" && hasValue) {
            settings.portable = argv[++i];
        } else if (arg == "--other" && hasValue) {
            settings.other = argv[++i];
        } else if (arg == "--no-counts") {
            settings.counts = false;
        } else if (arg == "--count-runs" && hasValue) {
            settings.countRuns = std::atoi(argv[++i]);
        } else if (arg == "--show" && i + 3 < argc) {
            settings.show = argv[++i];
            settings.showScenario.options = std::atoi(argv[++i]);
            settings.showScenario.downs = std::atoi(argv[++i]);
        } else {
            return std::nullopt;
        }
    }
    const Scenario& shown = settings.showScenario;
    if (settings.runs < 1 || settings.countRuns < 1 || shown.options < 1 || shown.downs < 0) {
        return std::nullopt;
    }
    return settings;
}

std::vector<Picker> pickers(const Settings& settings) {
    std::vector<Picker> all;
    all.push_back(pickoneAt("pickone", Role::subject, settings.pickone));
    all.push_back(peer("dialog", "Cancel"));
    all.push_back(peer("whiptail", "\u2518"));
    all.push_back({"curses floor", Role::cursesFloor, settings.cursesFloor,
                   [](const Scenario&) { return std::vector<std::string>{}; },
                   [](const Scenario&) { return std::string("press a key"); },
                   [](const Scenario&) { return std::string(); }});
    all.push_back(pickoneAt("write floor", Role::writeFloor, settings.writeFloor));
    if (!settings.portable.empty()) {
        all.push_back(pickoneAt("pickone (portable)", Role::portable, settings.portable));
    }
    // Another build of pickone, to weigh a change of the build head to head.
    if (!settings.other.empty()) {
        all.push_back(
            pickoneAt("pickone (" + settings.other + ")", Role::otherBuild, settings.other));
    }
    return all;
}

int usage() {
    std::cerr << "usage: driver [--runs R] [--pickone PATH] [--curses-floor PATH]\n"
                 "              [--write-floor PATH] [--portable PATH] [--other PATH]\n"
                 "              [--no-counts] [--count-runs R]\n"
                 "       driver --show PICKER OPTIONS DOWNS  (one run, its bytes dumped)\n";
    return 2;
}

// ---- A scenario: run, summarise, print, judge ----

// Every picker runs once uncounted, then `runs` times, once per round in an
// order shuffled afresh each round (always the same shuffles): which run
// came just before measurably changes the next one's time, so no picker may
// always follow the same one. results[p] are the runs of present[p].
std::vector<std::vector<Run>> runScenario(const std::vector<const Picker*>& present,
                                          const Scenario& scenario, int runs) {
    for (const Picker* picker : present) {
        measureRun(*picker, scenario);  // warm-up, not counted
    }
    std::vector<std::vector<Run>> results(present.size());
    std::vector<std::size_t> order(present.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 shuffler(kShuffleSeed);
    for (int r = 0; r < runs; ++r) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const std::size_t p : order) {
            results[p].push_back(measureRun(*present[p], scenario));
        }
    }
    return results;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    const Picker* picker = nullptr;
    std::vector<std::string> failures;  // one per failed run
    bool measured = false;              // some run went as expected
    double frameMs = 0, afterMs = 0, wallMs = 0, cpuMs = 0, rssKiB = 0;
};

// The medians of the runs that went as expected, and why the others failed.
Summary summarise(const Picker& picker, const std::vector<Run>& runs) {
    Summary summary;
    summary.picker = &picker;
    std::vector<double> frame, after, wall, cpu, rss;
    for (const Run& run : runs) {
        if (!run.failure.empty()) {
            summary.failures.push_back(run.failure);
            continue;
        }
        frame.push_back(run.frameMs);
        after.push_back(run.wallMs - run.frameMs);
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        rss.push_back(static_cast<double>(run.rssKiB));
    }
    if (!wall.empty()) {
        summary.measured = true;
        summary.frameMs = median(frame);
        summary.afterMs = median(after);
        summary.wallMs = median(wall);
        summary.cpuMs = median(cpu);
        summary.rssKiB = median(rss);
    }
    return summary;
}

// The measured summary of the first picker in `role`; null when none.
const Summary* measured(const std::vector<Summary>& summaries, Role role) {
    for (const Summary& s : summaries) {
        if (s.measured && s.picker->role == role) {
            return &s;
        }
    }
    return nullptr;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string scenarioName(const Scenario& scenario) {
    return "N = " + std::to_string(scenario.options) + ", K = " + std::to_string(scenario.downs);
}

// Says so for each failed run; true when there was one.
bool printFailures(const std::vector<Summary>& summaries) {
    bool failed = false;
    for (const Summary& s : summaries) {
        for (const std::string& failure : s.failures) {
            std::cout << s.picker->name << " failed: " << failure << "\n";
            failed = true;
        }
    }
    return failed;
}

void printTable(const Scenario& scenario, const std::vector<Summary>& summaries) {
    std::cout << "### N = " << scenario.options << " options, K = " << scenario.downs
              << " Down keys\n\n";
    std::cout << "| picker | first frame ms | then to exit ms | wall ms | CPU ms | peak RSS MiB "
                 "| pickone ÷ it: wall | CPU | RSS |\n"
                 "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    const Summary* mine = measured(summaries, Role::subject);
    for (const Summary& s : summaries) {
        if (!s.measured) {
            std::cout << "| " << s.picker->name << " | failed | | | | | | | |\n";
            continue;
        }
        std::cout << "| " << s.picker->name << " | " << fixed(s.frameMs, 2) << " | "
                  << fixed(s.afterMs, 2) << " | " << fixed(s.wallMs, 2) << " | "
                  << fixed(s.cpuMs, 2) << " | " << fixed(s.rssKiB / 1024, 2) << " | ";
        if (mine != nullptr) {
            std::cout << fixed(mine->wallMs / s.wallMs, 2) << " | "
                      << fixed(s.cpuMs > 0 ? mine->cpuMs / s.cpuMs : 0, 2) << " | "
                      << fixed(mine->rssKiB / s.rssKiB, 2) << " |\n";
        } else {
            std::cout << " | | |\n";
        }
    }
    std::cout << '\n';
}

// The measured peer with the shortest wall time; null when none.
const Summary* fasterPeer(const std::vector<Summary>& summaries) {
    const Summary* faster = nullptr;
    for (const Summary& s : summaries) {
        if (s.measured && s.picker->role == Role::peer &&
            (faster == nullptr || s.wallMs < faster->wallMs)) {
            faster = &s;
        }
    }
    return faster;
}

std::string verdict(const Scenario& scenario, const std::string& what, double value, double limit) {
    return "| " + scenarioName(scenario) + " | " + what + " | " + fixed(value, 2) + " | " +
           fixed(limit, 2) + " | " + (value <= limit ? "met |" : "missed |");
}

// The rows of the targets table that this scenario decides for one build
// of pickone, each measure led by `who`; `startOverFloor` is its limit on
// starting against the curses floor.
std::vector<std::string> judgeBuild(const Scenario& scenario, const std::vector<Summary>& summaries,
                                    const Summary& mine, const std::string& who,
                                    double startOverFloor) {
    std::vector<std::string> rows;
    if (scenario.options == 20) {
        const Summary* faster = fasterPeer(summaries);
        const double limit = scenario.downs == 0 ? kStartOverPeer : kKeysOverPeer;
        rows.push_back(faster == nullptr
                           ? "| " + scenarioName(scenario) + " | " + who +
                                 "wall ÷ faster peer | no peer installed | | |"
                           : verdict(scenario,
                                     who + "wall ÷ faster peer (" + faster->picker->name + ")",
                                     mine.wallMs / faster->wallMs, limit));
    }
    const Summary* floor = measured(summaries, Role::cursesFloor);
    if (scenario.downs == 0 && floor != nullptr) {
        rows.push_back(verdict(scenario, who + "wall ÷ curses floor", mine.wallMs / floor->wallMs,
                               startOverFloor));
    }
    if (scenario.options == 1000 && scenario.downs > 0) {
        rows.push_back(verdict(scenario, who + "wall ms per key (whole run ÷ K)",
                               mine.wallMs / scenario.downs, kMsPerKey));
        rows.push_back(verdict(scenario, who + "wall ms per key (after first frame ÷ K)",
                               mine.afterMs / scenario.downs, kMsPerKey));
    }
    return rows;
}

// The rows of the targets table that this scenario decides: pickone's, then
// those of the portable build and of another build measured beside it
// (--portable, --other), under their names.
std::vector<std::string> judge(const Scenario& scenario, const std::vector<Summary>& summaries) {
    struct Judged {
        Role role;
        double startOverFloor;
    };
    std::vector<std::string> rows;
    for (const Judged judged : {Judged{Role::subject, kStartOverCursesFloor},
                                Judged{Role::portable, kPortableStartOverCursesFloor},
                                Judged{Role::otherBuild, kStartOverCursesFloor}}) {
        const Summary* build = measured(summaries, judged.role);
        if (build == nullptr) {
            continue;
        }
        const std::string who = judged.role == Role::subject ? "" : build->picker->name + ": ";
        const std::vector<std::string> more =
            judgeBuild(scenario, summaries, *build, who, judged.startOverFloor);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

// pickone's time per key beside the write floor's, both after the first
// frame: the row of the cost-per-key table for this scenario, if it has keys.
std::optional<std::string> costPerKey(const Scenario& scenario,
                                      const std::vector<Summary>& summaries) {
    const Summary* mine = measured(summaries, Role::subject);
    const Summary* floor = measured(summaries, Role::writeFloor);
    if (scenario.downs == 0 || mine == nullptr || floor == nullptr) {
        return std::nullopt;
    }
    const double mineMs = mine->afterMs / scenario.downs, floorMs = floor->afterMs / scenario.downs;
    return "| " + scenarioName(scenario) + " | " + fixed(mineMs, 3) + " | " + fixed(floorMs, 3) +
           " | " + fixed(mineMs / floorMs, 2) + " |";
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

void printMachine(const std::vector<Picker>& all) {
    std::string cpu = "unknown";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    }
    utsname name{};
    uname(&name);
    std::cout << "Machine: " << cpu << ", " << sysconf(_SC_NPROCESSORS_ONLN) << " cores, Linux "
              << name.release << " " << name.machine << "\n";
    std::cout << "Libraries: " << curses_version();
    for (const Picker& p : all) {
        if (p.role == Role::peer && !p.path.empty()) {
            std::cout << "; " << p.name << " " << firstLine(p.path + " --version 2>&1");
        }
    }
    std::cout << "\nTerminal: " << kColumns << "x" << kRows << " pseudo-terminal, TERM=" << kTerm
              << ", LC_ALL=" << kLocale << "\n\n";
}

// The pickers that are installed; a line for each that is not.
std::vector<const Picker*> installed(const std::vector<Picker>& all) {
    std::vector<const Picker*> present;
    for (const Picker& p : all) {
        if (p.path.empty()) {
            std::cout << "Skipped " << p.name << ": not installed (apt-get install " << p.name
                      << ")\n";
        } else {
            present.push_back(&p);
        }
    }
    return present;
}

void printRows(const std::string& heading, const std::vector<std::string>& rows) {
    std::cout << heading;
    for (const std::string& row : rows) {
        std::cout << row << '\n';
    }
}

// ---- Counts ----
//
// Wall time swings by several per cent from run to run on a shared machine;
// the instructions a picker executes and the system calls it makes repeat.
// So each picker also runs under callgrind and under strace, on the same
// kind of terminal and typed the same keys, once with no key and once with
// kCountKeys; what a key costs is the difference over kCountKeys, the keys
// typed after the first frame. These runs come after the timed ones and
// their times are not looked at.
//
// One thing does not repeat: ncurses keys its list of terminfo folders on
// time(), so a start during which the clock's second turns takes a path
// some 800 instructions apart. It shows now and then on a busy machine;
// --count-runs 3 keeps the count that most runs agree on.

constexpr int kCountKeys = 50;
constexpr int kCountOptions[] = {20, 1000};  // the sizes of the timed scenarios
// A run under valgrind is tens of times slower than on its own.
constexpr auto kCountDeadline = 600s;
// The keys are typed once the picker has had the time to reach its first
// key read and wait there, as a person's would be: typed while it is still
// drawing, they could change what curses does (it stops an update when
// input is waiting).
constexpr auto kCountSettle = 300ms;
// N = 1000: pickone's instructions per key over the write floor's: curses
// and the C++ streams may add at most 40 % to writing the frame's lines.
constexpr double kInstructionsOverWriteFloor = 1.4;

enum class Tool { instructions, systemCalls };

// What a tool counted in one run, or the difference of two such runs: the
// total and, for system calls, the number of each kind, by name.
struct Count {
    double total = 0;
    std::map<std::string, double> kinds;
    bool operator==(const Count& other) const {
        return total == other.total && kinds == other.kinds;
    }
};

// A counting tool found on PATH; `program` is empty when it is not there.
struct Counter {
    Tool tool;
    std::string package;      // its Debian package, also the program's name
    std::string program;      // its path
    std::string description;  // what counts, the tool's version and its options
};

std::vector<Counter> counters() {
    Counter callgrind{Tool::instructions, "valgrind", ptyio::findOnPath("valgrind"), {}};
    if (!callgrind.program.empty()) {
        std::string version = firstLine(callgrind.program + " --version");  // valgrind-3.19.0
        std::replace(version.begin(), version.end(), '-', ' ');
        callgrind.description =
            "instructions: " + version + ", --tool=callgrind --collect-systime=no";
    }
    Counter strace{Tool::systemCalls, "strace", ptyio::findOnPath("strace"), {}};
    if (!strace.program.empty()) {
        const std::string banner = firstLine(strace.program + " -V");  // strace -- version 6.1
        const std::size_t at = banner.rfind(' ');
        strace.description = "system calls: strace " +
                             (at == std::string::npos ? banner : banner.substr(at + 1)) + ", -f -c";
    }
    return {callgrind, strace};
}

// The counter's command line before the picker's, writing its count to
// `out`. valgrind's own messages go to a file beside it, so that standard
// error holds only the picker's.
std::vector<std::string> counterArgs(const Counter& counter, const std::string& out) {
    if (counter.tool == Tool::instructions) {
        return {counter.program, "--tool=callgrind", "--collect-systime=no",
                "--log-file=" + out + ".log", "--callgrind-out-file=" + out};
    }
    return {counter.program, "-f", "-c", "-o", out, "--"};
}

// callgrind's total of the one event it collects, from its "summary:" line.
std::optional<Count> readInstructions(const std::string& out) {
    std::ifstream file(out);
    const std::string summary = "summary: ";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(summary, 0) == 0) {
            Count count;
            count.total = std::strtod(line.c_str() + summary.size(), nullptr);
            return count;
        }
    }
    return std::nullopt;
}

// strace -c's table: a heading, a rule of dashes, one row per kind of call
// ("% time, seconds, usecs/call, calls, errors, syscall", errors left blank
// when there are none), another rule and the total.
std::optional<Count> readSystemCalls(const std::string& out) {
    std::ifstream file(out);
    Count count;
    int rules = 0;
    for (std::string line; rules < 2 && std::getline(file, line);) {
        if (line.rfind("------", 0) == 0) {
            ++rules;
            continue;
        }
        std::istringstream row(line);
        const std::vector<std::string> fields((std::istream_iterator<std::string>(row)),
                                              std::istream_iterator<std::string>());
        if (rules == 1 && fields.size() >= 5) {
            const double calls = std::strtod(fields[3].c_str(), nullptr);
            count.kinds[fields.back()] += calls;
            count.total += calls;
        }
    }
    return rules == 2 ? std::optional<Count>(count) : std::nullopt;
}

struct Counted {
    std::string failure;  // empty when the run went as expected
    Count count;
};

// One run of the picker under the counter, its files in `dir`, removed after.
Counted countRun(const Picker& picker, const Scenario& scenario, const Counter& counter,
                 const std::string& dir) {
    const std::string out = dir + "/count";
    const Outcome outcome = runToMarker(
        picker, scenario, {counterArgs(counter, out), kCountDeadline, kCountSettle, true});
    Counted counted{outcome.failure, {}};
    if (counted.failure.empty()) {
        const std::optional<Count> count =
            counter.tool == Tool::instructions ? readInstructions(out) : readSystemCalls(out);
        if (count) {
            counted.count = *count;
        } else {
            counted.failure = "no count in what " + counter.package + " wrote";
        }
    }
    std::remove(out.c_str());
    std::remove((out + ".log").c_str());
    return counted;
}

// One picker's counts, by number of options, keys typed and tool.
using Counts = std::map<std::tuple<int, int, Tool>, Count>;

// 1234567.4 as "1,234,567".
std::string grouped(double value) {
    std::string digits = fixed(std::fabs(value), 0);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return (value <= -0.5 ? "-" : "") + digits;
}

// The kinds of system call that `count` has more or fewer of than `kept`:
// " (+1 poll, -1 read)"; empty when they agree or have no kinds.
std::string kindsApart(const Count& count, const Count& kept) {
    std::map<std::string, double> apart = count.kinds;
    for (const auto& [name, calls] : kept.kinds) {
        apart[name] -= calls;
    }
    std::string text;
    for (const auto& [name, calls] : apart) {
        if (calls != 0) {
            text += (text.empty() ? " (" : ", ") + std::string(calls > 0 ? "+" : "") +
                    grouped(calls) + " " + name;
        }
    }
    return text.empty() ? text : text + ")";
}

struct Counting {
    std::vector<Counts> counts;      // counts[p] are those of present[p]
    std::vector<std::string> notes;  // failed runs, and counts that did not repeat
    bool failed = false;
};

// Counts one scenario of the picker under the counter, `runs` times, into
// `counts`. The count most runs agree on is kept (the first of those that
// tie), and a note made of each run that failed or counted otherwise.
void countScenario(const Picker& picker, const Scenario& scenario, const Counter& counter, int runs,
                   const std::string& dir, Counts& counts, Counting& counting) {
    const std::string where =
        picker.name + " under " + counter.package + ", " + scenarioName(scenario) + ": ";
    std::vector<std::pair<int, Count>> made;  // run number, count
    for (int r = 1; r <= runs; ++r) {
        Counted counted = countRun(picker, scenario, counter, dir);
        if (counted.failure.empty()) {
            made.emplace_back(r, std::move(counted.count));
        } else {
            counting.notes.push_back(where + "failed: " + counted.failure);
            counting.failed = true;
        }
    }
    const auto agreeing = [&](const Count& count) {
        return std::count_if(made.begin(), made.end(),
                             [&](const auto& other) { return other.second == count; });
    };
    const auto kept = std::max_element(made.begin(), made.end(), [&](const auto& a, const auto& b) {
        return agreeing(a.second) < agreeing(b.second);
    });
    if (kept == made.end()) {
        return;
    }
    for (const auto& [run, count] : made) {
        if (!(count == kept->second)) {
            counting.notes.push_back(where + "run " + std::to_string(run) + " counted " +
                                     grouped(count.total) + ", against " +
                                     grouped(kept->second.total) + kindsApart(count, kept->second));
        }
    }
    counts.emplace(std::tuple{scenario.options, scenario.downs, counter.tool}, kept->second);
}

// Each picker under each counter: with no key and with kCountKeys at each
// of kCountOptions; the curses floor, which reads one key whatever is
// typed, only with no key and at one size.
Counting countAll(const std::vector<const Picker*>& present, const std::vector<Counter>& using_,
                  int runs, const std::string& dir) {
    Counting counting;
    for (const Picker* picker : present) {
        Counts& counts = counting.counts.emplace_back();
        const bool startOnly = picker->role == Role::cursesFloor;
        for (const int options : kCountOptions) {
            for (const int downs : {0, kCountKeys}) {
                if (startOnly && (downs > 0 || options != kCountOptions[0])) {
                    continue;
                }
                for (const Counter& counter : using_) {
                    countScenario(*picker, {options, downs}, counter, runs, dir, counts, counting);
                }
            }
        }
    }
    return counting;
}

std::optional<Count> countAt(const Counts& counts, int options, int downs, Tool tool) {
    const auto found = counts.find({options, downs, tool});
    return found == counts.end() ? std::nullopt : std::optional<Count>(found->second);
}

// What a key costs by this tool at this number of options: the difference
// between the runs with kCountKeys and with none, over kCountKeys.
std::optional<Count> keyCost(const Counts& counts, int options, Tool tool) {
    const std::optional<Count> none = countAt(counts, options, 0, tool);
    const std::optional<Count> keys = countAt(counts, options, kCountKeys, tool);
    if (!none || !keys) {
        return std::nullopt;
    }
    Count key;
    key.total = (keys->total - none->total) / kCountKeys;
    std::map<std::string, double> kinds = keys->kinds;
    for (const auto& [name, calls] : none->kinds) {
        kinds[name] -= calls;
    }
    for (const auto& [name, calls] : kinds) {
        if (calls != 0) {
            key.kinds[name] = calls / kCountKeys;
        }
    }
    return key;
}

// A number of calls with as few decimals as it needs, at most two: 1,338,
// 27, 9.1, 0.02.
std::string callNumber(double value) {
    const double hundredths = std::round(value * 100);
    if (std::fmod(hundredths, 100) == 0) {
        return grouped(value);
    }
    std::string text = fixed(hundredths / 100, 2);
    if (text.back() == '0') {
        text.pop_back();
    }
    return text;
}

// The total, then the kinds that count most: "27 (21 write, 3 read, 2
// rt_sigaction, 1 poll)", and what the others come to.
std::string systemCallsText(const Count& count) {
    constexpr std::size_t kLeading = 4;
    std::vector<std::pair<std::string, double>> kinds(count.kinds.begin(), count.kinds.end());
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
        return std::fabs(a.second) > std::fabs(b.second);
    });
    std::string named;
    double rest = count.total;
    for (std::size_t i = 0; i < std::min(kLeading, kinds.size()); ++i) {
        named += (named.empty() ? "" : ", ") + callNumber(kinds[i].second) + " " + kinds[i].first;
        rest -= kinds[i].second;
    }
    if (kinds.size() > kLeading) {
        named += ", " + callNumber(rest) + " other";
    }
    return named.empty() ? callNumber(count.total) : callNumber(count.total) + " (" + named + ")";
}

void printCounts(int options, const std::vector<const Picker*>& present,
                 const std::vector<Counts>& counts) {
    std::cout << "### Counts, N = " << options << " options\n\n"
              << "| picker | start and exit, no key: instructions | system calls "
                 "| per key: instructions | system calls |\n"
                 "|---|---:|---|---:|---|\n";
    const auto cell = [](const std::optional<Count>& count, Tool tool) {
        if (!count) {
            return std::string();
        }
        return tool == Tool::instructions ? grouped(count->total) : systemCallsText(*count);
    };
    for (std::size_t p = 0; p < present.size(); ++p) {
        const std::optional<Count> startInstructions =
            countAt(counts[p], options, 0, Tool::instructions);
        const std::optional<Count> startCalls = countAt(counts[p], options, 0, Tool::systemCalls);
        if (!startInstructions && !startCalls) {
            continue;  // not counted at this size
        }
        std::cout << "| " << present[p]->name << " | "
                  << cell(startInstructions, Tool::instructions) << " | "
                  << cell(startCalls, Tool::systemCalls) << " | "
                  << cell(keyCost(counts[p], options, Tool::instructions), Tool::instructions)
                  << " | "
                  << cell(keyCost(counts[p], options, Tool::systemCalls), Tool::systemCalls)
                  << " |\n";
    }
    std::cout << '\n';
}

// The rows of the targets table that the counts decide: at the largest
// size, each build's instructions per key over the write floor's.
std::vector<std::string> judgeCounts(const std::vector<const Picker*>& present,
                                     const std::vector<Counts>& counts) {
    const int options = kCountOptions[std::size(kCountOptions) - 1];
    std::optional<Count> floor;
    for (std::size_t p = 0; p < present.size(); ++p) {
        if (present[p]->role == Role::writeFloor) {
            floor = keyCost(counts[p], options, Tool::instructions);
        }
    }
    std::vector<std::string> rows;
    for (std::size_t p = 0; floor && floor->total > 0 && p < present.size(); ++p) {
        const Role role = present[p]->role;
        const std::optional<Count> mine = keyCost(counts[p], options, Tool::instructions);
        if (mine && (role == Role::subject || role == Role::portable || role == Role::otherBuild)) {
            const std::string who = role == Role::subject ? "" : present[p]->name + ": ";
            rows.push_back(verdict({options, kCountKeys},
                                   who + "instructions per key ÷ write floor's",
                                   mine->total / floor->total, kInstructionsOverWriteFloor));
        }
    }
    return rows;
}

// Counts every picker with the counters that are installed, a line for each
// that is not, prints the counts and adds their verdicts to `verdicts`;
// false when a run failed.
bool countAndPrint(const std::vector<const Picker*>& present, int runs,
                   std::vector<std::string>& verdicts) {
    std::vector<Counter> installedCounters;
    std::string described;
    for (const Counter& counter : counters()) {
        if (counter.program.empty()) {
            std::cout << "Skipped the counts of "
                      << (counter.tool == Tool::instructions ? "instructions" : "system calls")
                      << ": " << counter.package << " not installed (apt-get install "
                      << counter.package << ")\n";
            continue;
        }
        installedCounters.push_back(counter);
        described += "  " + counter.description + "\n";
    }
    if (installedCounters.empty()) {
        return true;
    }
    char dir[] = "/tmp/pickone-counts.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::cout << "counts: cannot make a folder for them: " << std::strerror(errno) << "\n";
        return false;
    }
    std::cout << "Counts, " << runs << (runs == 1 ? " run" : " runs")
              << " per count (--count-runs 3: three, keeping the count most agree on):\n"
              << described << "Per key = (count at K = " << kCountKeys << " − count at K = 0) ÷ "
              << kCountKeys << ", the keys typed after the first frame.\n\n";
    const Counting counting = countAll(present, installedCounters, runs, dir);
    rmdir(dir);
    for (const std::string& note : counting.notes) {
        std::cout << note << '\n';
    }
    std::cout << (counting.notes.empty() ? "" : "\n");
    for (const int options : kCountOptions) {
        printCounts(options, present, counting.counts);
    }
    const std::vector<std::string> rows = judgeCounts(present, counting.counts);
    verdicts.insert(verdicts.end(), rows.begin(), rows.end());
    return !counting.failed;
}

// Every scenario, its table, then the counts and the verdicts; false when a
// run failed.
bool measureAll(const std::vector<Picker>& all, const Settings& settings) {
    const int runs = settings.runs;
    printMachine(all);
    const std::vector<const Picker*> present = installed(all);
    std::cout << "Runs: " << runs << " per picker and scenario, taking turns; medians.\n";
    std::cout << "The curses floor reads one key and leaves, whatever is typed; the write floor\n"
                 "draws pickone's frames without curses.\n\n";
    bool failed = false;
    std::vector<std::string> verdicts, perKey;
    for (const Scenario& scenario : kScenarios) {
        const std::vector<std::vector<Run>> results = runScenario(present, scenario, runs);
        std::vector<Summary> summaries;
        for (std::size_t p = 0; p < present.size(); ++p) {
            summaries.push_back(summarise(*present[p], results[p]));
        }
        failed = printFailures(summaries) || failed;
        printTable(scenario, summaries);
        const std::vector<std::string> rows = judge(scenario, summaries);
        verdicts.insert(verdicts.end(), rows.begin(), rows.end());
        if (const std::optional<std::string> row = costPerKey(scenario, summaries)) {
            perKey.push_back(*row);
        }
    }
    if (settings.counts) {
        failed = !countAndPrint(present, settings.countRuns, verdicts) || failed;
    }
    printRows(
        "### Targets for pickone\n\n| scenario | measure | value | limit | |\n"
        "|---|---|---:|---:|---|\n",
        verdicts);
    printRows(
        "\n### Cost per key after the first frame, against the frame's bytes alone\n\n"
        "| scenario | pickone ms | write floor ms | pickone ÷ write floor |\n"
        "|---|---:|---:|---:|\n",
        perKey);
    return !failed;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::optional<Settings> settings = readSettings(argc, argv);
    if (!settings) {
        return usage();
    }
    const std::vector<Picker> all = pickers(*settings);
    if (settings->show.empty()) {
        return measureAll(all, *settings) ? 0 : 1;
    }
    for (const Picker& p : all) {
        if (p.name == settings->show && !p.path.empty()) {
            return showRun(p, settings->showScenario);
        }
    }
    std::cerr << "driver: no picker \"" << settings->show << "\" here\n";
    return 1;
}

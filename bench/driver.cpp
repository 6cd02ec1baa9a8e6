// pickone_bench: starts each picker the way a user meets it and times it.
//
// Every run gets a fresh 80x24 pseudo-terminal. The driver waits until the
// picker's first frame has arrived, types K Down keys and Enter in one write,
// as a held-down key and a quick Enter would, reads everything the picker
// writes and waits for it to end. Wall time runs from just before the fork to
// the moment the child is reaped; CPU time and peak memory are the child's
// own, from wait4. The pickers take turns run by run, so that a slow spell of
// the machine falls on all of them alike, and each figure is a median.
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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every picker sees the same terminal, whatever the caller's is.
constexpr const char* kTerm = "xterm-256color";
constexpr const char* kLocale = "C.UTF-8";
constexpr unsigned short kRows = 24, kColumns = 80;
constexpr const char* kTitle = "Pick one";
constexpr auto kDeadline = 20s;  // a run that takes longer has hung

// What a terminal sends for Down depends on its cursor-key mode, which a
// program may switch to "application" (ESC [ ? 1 h); dialog does, whiptail and
// pickone do not. The driver follows what each one asked for.
constexpr std::string_view kDownNormal = "\033[B", kDownApplication = "\033OB";
constexpr std::string_view kApplicationOn = "\033[?1h", kApplicationOff = "\033[?1l";
constexpr std::string_view kEnter = "\r";

struct Scenario {
    int options;
    int downs;
};

std::string optionText(int index) { return "option " + std::to_string(index + 1); }

struct Picker {
    std::string name;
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

// With `marker` empty the first frame is taken as complete once the picker
// has been quiet for a while: only for --show, never for timing.
Run runOnce(const Picker& picker, const Scenario& scenario, bool show = false) {
    Run run;
    std::vector<std::string> args = picker.arguments(scenario);
    args.insert(args.begin(), picker.path);
    // LINES and COLUMNS would override the terminal's own size.
    const harness::Command command(std::move(args),
                                   harness::environmentWith({{"TERM", kTerm},
                                                             {"LC_ALL", kLocale},
                                                             {"LINES", std::nullopt},
                                                             {"COLUMNS", std::nullopt}}));
    Screen screen;
    if (!show) {
        screen.expect(picker.firstFrame(scenario));
    }
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        run.failure = "pipe failed";
        return run;
    }
    const int errorsIn = err[1];
    const std::function<void()> errorsToPipe = [errorsIn] { dup2(errorsIn, STDERR_FILENO); };

    pid_t pid = -1;
    int master = -1;
    const Clock::time_point start = Clock::now();
    try {
        const harness::Spawned child =
            harness::spawnOnTerminal(command, kRows, kColumns, errorsToPipe);
        pid = child.pid;
        master = child.master;
    } catch (const std::system_error& e) {
        close(err[0]);
        close(err[1]);
        run.failure = e.what();
        return run;
    }
    close(err[1]);

    std::string keys;
    std::size_t typed = 0;
    bool framed = false, open = true;
    Clock::time_point frameAt{}, lastOutput = start;
    const auto take = [&](std::string_view chunk) {
        screen.add(chunk);
        lastOutput = Clock::now();
    };
    while (open) {
        const Clock::time_point now = Clock::now();
        if (now - start > kDeadline) {
            run.failure = "still running after " + std::to_string(kDeadline.count()) + " s";
            break;
        }
        if (show && !framed && !screen.tail().empty() && now - lastOutput > 500ms) {
            std::cout << harness::escape(screen.tail(), harness::Escaping::lines)
                      << "\n-- first frame ends here --\n";
            framed = true;
        }
        if (!show && !framed && screen.seen()) {
            framed = true;
            frameAt = now;
        }
        if (framed && keys.empty()) {
            const std::string_view down = screen.application() ? kDownApplication : kDownNormal;
            for (int i = 0; i < scenario.downs; ++i) {
                keys += down;
            }
            keys += kEnter;
        }
        pollfd fds{master, POLLIN, 0};
        if (typed < keys.size()) {
            fds.events |= POLLOUT;
        }
        poll(&fds, 1, 50);
        if (typed < keys.size() && (fds.revents & POLLOUT) != 0) {
            const ssize_t n = write(master, keys.data() + typed, keys.size() - typed);
            if (n > 0) {
                typed += static_cast<std::size_t>(n);
            }
        }
        // Closed for good: the picker's last hold on the terminal is gone.
        open = harness::drain(master, take) == harness::Drained::forNow;
    }
    if (!run.failure.empty()) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const Clock::time_point end = Clock::now();
    std::string errors;  // complete once the picker has ended
    harness::drain(err[0], [&](std::string_view chunk) { errors.append(chunk); });
    close(err[0]);
    close(master);
    if (show) {
        std::cout << harness::escape(screen.tail(), harness::Escaping::lines)
                  << "\n-- stderr: " << harness::escape(errors, harness::Escaping::lines) << '\n';
    }

    run.frameMs = millis(frameAt - start);
    run.wallMs = millis(end - start);
    run.cpuMs = millis(usage.ru_utime) + millis(usage.ru_stime);
    run.rssKiB = usage.ru_maxrss;
    if (!run.failure.empty()) {
        return run;
    }
    if (!framed) {
        run.failure = "ended before its first frame was complete";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "killed by signal " + std::to_string(WTERMSIG(status));
    } else {
        const std::string choice = picker.choice(scenario);
        const std::string onTerminal = choice + "\r\n";
        const std::string& tail = screen.tail();
        const bool reported =
            picker.choiceOnStderr
                ? errors == choice
                : errors.empty() &&
                      (choice.empty() || (tail.size() >= onTerminal.size() &&
                                          tail.compare(tail.size() - onTerminal.size(),
                                                       onTerminal.size(), onTerminal) == 0));
        if (!reported) {
            run.failure =
                "did not report \"" + choice + "\"; stderr \"" + harness::escape(errors) +
                "\", terminal ends \"" +
                harness::escape(tail.substr(tail.size() - std::min<std::size_t>(tail.size(), 80))) +
                "\"";
        }
    }
    return run;
}

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos) {
            to = dirs.size();
        }
        std::string candidate = dirs.substr(from, to - from) + "/" + name;
        if (to > from && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        from = to + 1;
    }
    return {};
}

std::vector<std::string> menuItems(const Scenario& s) {
    std::vector<std::string> args;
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

std::vector<Picker> pickers(const std::string& pickone, const std::string& floor,
                            const std::string& other) {
    std::vector<Picker> all;
    all.push_back(
        {"pickone", pickone,
         [](const Scenario& s) {
             std::vector<std::string> args = menuItems(s);
             args.insert(args.begin(), kTitle);
             return args;
         },
         // The whole list is drawn; its last line closes the frame.
         [](const Scenario& s) { return "\r\033[0m  " + optionText(s.options - 1) + "\033[0m\n"; },
         // Down wraps from the last option to the first.
         [](const Scenario& s) { return optionText(s.downs % s.options); }});
    // Both peers stop at the last option and show only what fits. Their
    // first frame is complete with the last piece each draws: dialog its
    // button row (the word Cancel, between attribute changes), whiptail the
    // bottom right corner of its box (docs/benchmark.md says how this was
    // found; `--show` dumps the bytes).
    all.push_back({"dialog", findInPath("dialog"), tagged,
                   [](const Scenario&) { return std::string("Cancel"); },
                   [](const Scenario& s) { return optionText(std::min(s.downs, s.options - 1)); },
                   true});
    all.push_back({"whiptail", findInPath("whiptail"), tagged,
                   [](const Scenario&) { return std::string("\u2518"); },
                   [](const Scenario& s) { return optionText(std::min(s.downs, s.options - 1)); },
                   true});
    all.push_back({"curses floor", floor,
                   [](const Scenario&) { return std::vector<std::string>{}; },
                   [](const Scenario&) { return std::string("press a key"); },
                   [](const Scenario&) { return std::string(); }});
    // Another build of pickone, to weigh a change of the build head to head.
    if (!other.empty()) {
        Picker build = all.front();
        build.name = "pickone (" + other + ")";
        build.path = other;
        all.push_back(build);
    }
    return all;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    std::string name;
    bool measured = false;
    double frameMs = 0, afterMs = 0, wallMs = 0, cpuMs = 0, rssKiB = 0;
};

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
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

void describeMachine(const std::vector<Picker>& all) {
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
        if ((p.name == "dialog" || p.name == "whiptail") && !p.path.empty()) {
            std::cout << "; " << p.name << " " << firstLine(p.path + " --version 2>&1");
        }
    }
    std::cout << "\nTerminal: " << kColumns << "x" << kRows << " pseudo-terminal, TERM=" << kTerm
              << ", LC_ALL=" << kLocale << "\n\n";
}

int usage() {
    std::cerr << "usage: pickone_bench [--runs R] [--pickone PATH] [--floor PATH] [--other PATH]\n"
                 "       pickone_bench --show PICKER OPTIONS DOWNS  (one run, its bytes dumped)\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 51;
    std::string pickone = PICKONE_BINARY, floor = FLOOR_BINARY, other, show;
    int showOptions = 20, showDowns = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--pickone" && i + 1 < argc) {
            pickone = argv[++i];
        } else if (arg == "--floor" && i + 1 < argc) {
            floor = argv[++i];
        } else if (arg == "--other" && i + 1 < argc) {
            other = argv[++i];
        } else if (arg == "--show" && i + 3 < argc) {
            show = argv[++i];
            showOptions = std::atoi(argv[++i]);
            showDowns = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }
    if (runs < 1 || showOptions < 1 || showDowns < 0) {
        return usage();
    }
    const std::vector<Picker> all = pickers(pickone, floor, other);

    if (!show.empty()) {
        for (const Picker& p : all) {
            if (p.name == show && !p.path.empty()) {
                const Run run = runOnce(p, {showOptions, showDowns}, true);
                std::cout << (run.failure.empty() ? "ok" : run.failure) << '\n';
                return run.failure.empty() ? 0 : 1;
            }
        }
        std::cerr << "pickone_bench: no picker \"" << show << "\" here\n";
        return 1;
    }

    describeMachine(all);
    std::vector<const Picker*> present;
    for (const Picker& p : all) {
        if (p.path.empty()) {
            std::cout << "Skipped " << p.name << ": not installed (apt-get install " << p.name
                      << ")\n";
        } else {
            present.push_back(&p);
        }
    }
    std::cout << "Runs: " << runs << " per picker and scenario, taking turns; medians.\n";
    std::cout << "The floor reads one key and leaves, whatever is typed.\n\n";

    const Scenario scenarios[] = {{20, 0}, {20, 50}, {1000, 50}};
    bool failed = false;
    std::vector<std::string> verdicts;
    for (const Scenario& scenario : scenarios) {
        std::vector<std::vector<Run>> results(present.size());
        for (std::size_t p = 0; p < present.size(); ++p) {
            runOnce(*present[p], scenario);  // warm-up, not counted
        }
        // Every picker runs once per round, in an order shuffled afresh each
        // round (always the same shuffles): which run came just before
        // measurably changes the next one's time, so no picker may always
        // follow the same one.
        std::vector<std::size_t> order(present.size());
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 shuffler(20);
        for (int r = 0; r < runs; ++r) {
            std::shuffle(order.begin(), order.end(), shuffler);
            for (const std::size_t p : order) {
                results[p].push_back(runOnce(*present[p], scenario));
            }
        }
        std::vector<Summary> summaries;
        for (std::size_t p = 0; p < present.size(); ++p) {
            Summary s{present[p]->name};
            std::vector<double> frame, after, wall, cpu, rss;
            for (const Run& run : results[p]) {
                if (!run.failure.empty()) {
                    std::cout << present[p]->name << " failed: " << run.failure << "\n";
                    failed = true;
                    continue;
                }
                frame.push_back(run.frameMs);
                after.push_back(run.wallMs - run.frameMs);
                wall.push_back(run.wallMs);
                cpu.push_back(run.cpuMs);
                rss.push_back(static_cast<double>(run.rssKiB));
            }
            if (!wall.empty()) {
                s = {present[p]->name, true,        median(frame), median(after),
                     median(wall),     median(cpu), median(rss)};
            }
            summaries.push_back(s);
        }

        std::cout << "### N = " << scenario.options << " options, K = " << scenario.downs
                  << " Down keys\n\n";
        std::cout
            << "| picker | first frame ms | then to exit ms | wall ms | CPU ms | peak RSS MiB "
               "| pickone ÷ it: wall | CPU | RSS |\n"
               "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
        const Summary& mine = summaries.front();  // pickone is always measured first
        for (const Summary& s : summaries) {
            if (!s.measured) {
                std::cout << "| " << s.name << " | failed | | | | | | | |\n";
                continue;
            }
            std::cout << "| " << s.name << " | " << fixed(s.frameMs, 2) << " | "
                      << fixed(s.afterMs, 2) << " | " << fixed(s.wallMs, 2) << " | "
                      << fixed(s.cpuMs, 2) << " | " << fixed(s.rssKiB / 1024, 2) << " | ";
            if (mine.measured) {
                std::cout << fixed(mine.wallMs / s.wallMs, 2) << " | "
                          << fixed(s.cpuMs > 0 ? mine.cpuMs / s.cpuMs : 0, 2) << " | "
                          << fixed(mine.rssKiB / s.rssKiB, 2) << " |\n";
            } else {
                std::cout << " | | |\n";
            }
        }
        std::cout << '\n';

        if (!mine.measured) {
            continue;
        }
        const Summary* faster = nullptr;
        const Summary* floorRow = nullptr;
        for (const Summary& s : summaries) {
            if (!s.measured) {
                continue;
            }
            if ((s.name == "dialog" || s.name == "whiptail") &&
                (faster == nullptr || s.wallMs < faster->wallMs)) {
                faster = &s;
            }
            if (s.name == "curses floor") {
                floorRow = &s;
            }
        }
        const std::string where =
            "N = " + std::to_string(scenario.options) + ", K = " + std::to_string(scenario.downs);
        auto verdict = [&](const std::string& what, double value, double limit) {
            std::string row = "| " + where;
            row += " | " + what + " | " + fixed(value, 2) + " | " + fixed(limit, 2) + " | ";
            row += value <= limit ? "met |" : "missed |";
            verdicts.push_back(row);
        };
        const double peerLimit = scenario.downs == 0 ? 0.65 : 0.9;
        if (scenario.options == 20) {
            if (faster != nullptr) {
                verdict("wall ÷ faster peer (" + faster->name + ")", mine.wallMs / faster->wallMs,
                        peerLimit);
            } else {
                verdicts.push_back("| " + where +
                                   " | wall ÷ faster peer | no peer installed | | |");
            }
        }
        if (scenario.downs == 0 && floorRow != nullptr) {
            verdict("wall ÷ curses floor", mine.wallMs / floorRow->wallMs, 1.15);
        }
        if (scenario.options == 1000 && scenario.downs > 0) {
            verdict("wall ms per key (whole run ÷ K)", mine.wallMs / scenario.downs, 16);
            verdict("wall ms per key (after first frame ÷ K)", mine.afterMs / scenario.downs, 16);
        }
    }
    std::cout << "### Targets for pickone\n\n| scenario | measure | value | limit | |\n"
                 "|---|---|---:|---:|---|\n";
    for (const std::string& line : verdicts) {
        std::cout << line << '\n';
    }
    return failed ? 1 : 0;
}

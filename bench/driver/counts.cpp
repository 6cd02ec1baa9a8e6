/*
 * Runs each picker under each counting tool and reduces repeated runs to one count per scenario,
 * from which costs per key and per option are worked out. countAll lists the scenarios of a
 * picker, and countScenario repeats each one through countRun, which starts the tool, parses the
 * file it wrote and deletes it. The counts kept go into one map per picker, while notes and the
 * failed flag are shared by all of them. keyCost and optionCost run nothing: they look up two
 * stored counts with countAt and subtract, so they have a result only after both runs were
 * counted.
 */
#include "counts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "format.h"
#include "ptyio.h"
#include "run.h"

namespace driver {

namespace {

using namespace std::chrono_literals;

// A run under valgrind is tens of times slower than on its own.
constexpr auto kCountDeadline = 600s;
// The keys are typed once the picker has had the time to reach its first
// key read and wait there, as a person's would be: typed while it is still
// drawing, they could change what curses does (it stops an update when
// input is waiting).
constexpr auto kCountSettle = 300ms;

// The counter's command line before the picker's, writing its count to
// `out`. valgrind's own messages go to a file beside it, so that standard
// error holds only the picker's.
std::vector<std::string> counterArgs(const Counter& counter, const std::string& out) {
    if (counter.tool == Tool::instructions) {
        return {counter.program, "--tool=callgrind", "--collect-systime=no",
                "--log-file=" + out + ".log", "--callgrind-out-file=" + out};
    }
    // The closing "--" ends strace's own options, so that those of the picker's command line that
    // follows are not taken for strace's.
    return {counter.program, "-f", "-c", "-o", out, "--"};
}

// `count` means something only while `failure` is empty; otherwise it stays at zero.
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
    // The file is read only after a run that went as expected, so what a failed run left behind
    // never passes for a count.
    if (counted.failure.empty()) {
        std::ifstream file(out);
        const std::optional<Count> count =
            counter.tool == Tool::instructions ? readInstructions(file) : readSystemCalls(file);
        if (count) {
            counted.count = *count;
        } else {
            counted.failure = "no count in what " + counter.package + " wrote";
        }
    }
    // Each run in `dir` writes to the same path. Were the file left, a later run that wrote
    // nothing would be given this one's count. strace makes no ".log", and the result of removing
    // it is ignored.
    std::remove(out.c_str());
    std::remove((out + ".log").c_str());
    return counted;
}

// Counts one scenario of the picker under the counter, `runs` times, into
// `counts`. The count most runs agree on is kept (the first of those that
// tie), and a note made of each run that failed or counted otherwise.
void countScenario(const Picker& picker, const Scenario& scenario, const Counter& counter, int runs,
                   const std::string& dir, Counts& counts, Counting& counting) {
    const std::string where =
        picker.name + " under " + counter.package + ", " + scenarioName(scenario) + ": ";
    // The run number is kept because failed runs leave gaps: a place in this list does not tell
    // which run it was.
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
    // Each count agrees at least with itself. Totals of 100, 108 and 108 score 1, 2 and 2, and
    // max_element returns the first of the highest, run 2; with three different counts, run 1 is
    // kept.
    const auto agreeing = [&](const Count& count) {
        return std::count_if(made.begin(), made.end(),
                             [&](const auto& other) { return other.second == count; });
    };
    const auto kept = std::max_element(made.begin(), made.end(), [&](const auto& a, const auto& b) {
        return agreeing(a.second) < agreeing(b.second);
    });
    // No run succeeded, so no entry is made and countAt later finds nothing, rather than a zero.
    if (kept == made.end()) {
        return;
    }
    for (const auto& [run, count] : made) {
        // The comparison takes in the kinds, so a run with one poll more and one read fewer is
        // noted although its total is the same.
        if (!(count == kept->second)) {
            counting.notes.push_back(where + "run " + std::to_string(run) + " counted " +
                                     grouped(count.total) + ", against " +
                                     grouped(kept->second.total) + kindsApart(count, kept->second));
        }
    }
    // The cast is not part of the key, and emplace leaves an existing entry alone: of two
    // scenarios differing only in cast, the first would stay.
    counts.emplace(std::tuple{scenario.options, scenario.downs, scenario.window.rows,
                              scenario.window.columns, counter.tool},
                   kept->second);
}

}  // namespace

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
        // The version is the last word, "6.1" in the example; a banner without a space is used
        // whole.
        const std::size_t at = banner.rfind(' ');
        strace.description = "system calls: strace " +
                             (at == std::string::npos ? banner : banner.substr(at + 1)) + ", -f -c";
    }
    // Both are returned even when not found, with `program` and `description` empty. countAll does
    // not look at `program`, so its caller has to leave such counters out.
    return {callgrind, strace};
}

std::optional<Count> readInstructions(std::istream& out) {
    const std::string summary = "summary: ";
    for (std::string line; std::getline(out, line);) {
        if (line.rfind(summary, 0) == 0) {
            Count count;
            count.total = std::strtod(line.c_str() + summary.size(), nullptr);
            return count;
        }
    }
    return std::nullopt;
}

std::optional<Count> readSystemCalls(std::istream& out) {
    Count count;
    int rules = 0;
    // `rules` is tested before the next line is read, which stops the loop at the second rule,
    // ahead of the total row.
    for (std::string line; rules < 2 && std::getline(out, line);) {
        if (line.rfind("------", 0) == 0) {
            ++rules;
            continue;
        }
        std::istringstream row(line);
        const std::vector<std::string> fields((std::istream_iterator<std::string>(row)),
                                              std::istream_iterator<std::string>());
        // A row has five fields, or six with errors; the calls are the fourth in both and the name
        // is the last. "40.00 0.000010 2 5 1 openat" adds 5 to openat.
        if (rules == 1 && fields.size() >= 5) {
            const double calls = std::strtod(fields[3].c_str(), nullptr);
            count.kinds[fields.back()] += calls;
            count.total += calls;
        }
    }
    // A table cut off before its second rule gives nothing rather than a partial sum.
    return rules == 2 ? std::optional<Count>(count) : std::nullopt;
}

std::string kindsApart(const Count& count, const Count& kept) {
    std::map<std::string, double> apart = count.kinds;
    for (const auto& [name, calls] : kept.kinds) {
        // A kind found only in `kept` starts at zero here and so comes out negative.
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

Counting countAll(const std::vector<const Picker*>& present, const std::vector<Counter>& using_,
                  int runs, const std::string& dir) {
    Counting counting;
    const Scenario slope{kSlopeOptions, 0, kSmall, Cast::frames};
    for (const Picker* picker : present) {
        // Added before any run, so that counts[p] matches present[p] even if all its runs fail.
        // The reference holds only until the next emplace_back, at the next picker.
        Counts& counts = counting.counts.emplace_back();
        std::vector<Scenario> scenarios;
        for (const CountedSize& size : kCountSizes) {
            for (const int downs : {0, kCountKeys}) {
                scenarios.push_back({size.options, downs, size.window});
            }
        }
        if (picker->role == Role::cursesFloor) {
            // Keeps the first scenario built above, 20 options in the small window with no key;
            // this depends on the order of kCountSizes and of the key counts.
            scenarios.resize(1);
        }
        if (takesPart(picker->role, picker->optionsFromPipe, slope)) {
            scenarios.push_back(slope);
        }
        for (const Scenario& scenario : scenarios) {
            for (const Counter& counter : using_) {
                countScenario(*picker, scenario, counter, runs, dir, counts, counting);
            }
        }
    }
    return counting;
}

std::optional<Count> countAt(const Counts& counts, const Scenario& scenario, Tool tool) {
    const auto found = counts.find(
        {scenario.options, scenario.downs, scenario.window.rows, scenario.window.columns, tool});
    return found == counts.end() ? std::nullopt : std::optional<Count>(found->second);
}

std::optional<double> optionCost(const Counts& counts) {
    constexpr int kFrom = 1000;
    // No window is given in either lookup, so they find the stored runs only while Scenario's
    // default window has the size of kSmall.
    const std::optional<Count> from = countAt(counts, {kFrom, 0}, Tool::instructions);
    const std::optional<Count> to = countAt(counts, {kSlopeOptions, 0}, Tool::instructions);
    if (!from || !to) {
        return std::nullopt;
    }
    // What both runs share cancels out: 5,000,000 instructions at 1,000 options and 14,000,000 at
    // 10,000 give 9,000,000 / 9,000 = 1,000 an option.
    return (to->total - from->total) / (kSlopeOptions - kFrom);
}

std::optional<Count> keyCost(const Counts& counts, const CountedSize& size, Tool tool) {
    const std::optional<Count> none = countAt(counts, {size.options, 0, size.window}, tool);
    const std::optional<Count> keys =
        countAt(counts, {size.options, kCountKeys, size.window}, tool);
    if (!none || !keys) {
        return std::nullopt;
    }
    Count key;
    // With 120 calls without a key and 270 with 50 keys, a key costs 150 / 50 = 3.
    key.total = (keys->total - none->total) / kCountKeys;
    std::map<std::string, double> kinds = keys->kinds;
    for (const auto& [name, calls] : none->kinds) {
        kinds[name] -= calls;
    }
    for (const auto& [name, calls] : kinds) {
        // Kinds called equally often in both runs, such as those made only at the start, are
        // dropped. Under callgrind there are no kinds, and the map stays empty.
        if (calls != 0) {
            key.kinds[name] = calls / kCountKeys;
        }
    }
    return key;
}

}  // namespace driver

/*
 * Writes the benchmark's results to standard output as Markdown, from figures that were taken
 * before. Timed scenarios arrive as summaries, in which a picker's role marks the subject and the
 * write floor; counts arrive as a vector that runs parallel to the list of pickers, so the same
 * index must mean the same picker in both. An absent figure leaves an empty cell or no row. The
 * functions that return text leave the printing to their caller; the others print at once.
 */
#include "report.h"

#include <curses.h>  // only for the version of the shared library
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <utility>

#include "format.h"
#include "ptyio.h"
#include "run.h"

namespace driver {

void printMachine(const std::vector<Picker>& all) {
    // Stays so when /proc/cpuinfo cannot be opened or has no "model name" line.
    std::string cpu = "unknown";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0) {
            // Steps over the colon and the space that follows it.
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    }
    // Zeroed, so its fields read as empty strings should uname fail.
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
    std::cout
        << "\nTerminal: an 80x24 pseudo-terminal unless the scenario names another size, TERM="
        << kTerm << ", LC_ALL=" << ptyio::kLocale << "\n\n";
}

// Prints each failure on a line of its own and tells the caller whether there was one. It goes by
// the failures alone; whether a picker still has figures to show is for printTable to decide.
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

// The ratios are pickone's figure over the row's, so below 1 pickone needs less: 20 ms against a
// picker's 40 ms prints 0.50, and pickone's own row prints 1.00.
void printTable(const Scenario& scenario, const std::vector<Summary>& summaries) {
    std::cout << "### N = " << scenario.options << " options, K = " << scenario.downs
              << " Down keys";
    if (scenario.window.rows != kSmall.rows || scenario.window.columns != kSmall.columns) {
        std::cout << ", " << scenario.window.columns << "x" << scenario.window.rows;
    }
    std::cout << "\n\n";
    std::cout << "| picker | first frame ms | then to exit ms | wall ms | CPU ms | peak RSS MiB "
                 "| pickone ÷ it: wall | CPU | RSS |\n"
                 "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    const Summary* mine = measured(summaries, Role::subject);
    for (const Summary& s : summaries) {
        if (!s.measured) {
            // Keeps all nine columns, so the table stays whole when a picker has no figures.
            std::cout << "| " << s.picker->name << " | failed | | | | | | | |\n";
            continue;
        }
        std::cout << "| " << s.picker->name << " | " << fixed(s.frameMs, 2) << " | "
                  << fixed(s.afterMs, 2) << " | " << fixed(s.wallMs, 2) << " | "
                  << fixed(s.cpuMs, 2) << " | " << fixed(s.rssKiB / 1024, 2) << " | ";
        if (mine != nullptr) {
            // The CPU time can be zero, and the ratio then prints as 0.00 instead of dividing by
            // it.
            std::cout << fixed(mine->wallMs / s.wallMs, 2) << " | "
                      << fixed(s.cpuMs > 0 ? mine->cpuMs / s.cpuMs : 0, 2) << " | "
                      << fixed(mine->rssKiB / s.rssKiB, 2) << " |\n";
        } else {
            // Without a figure for pickone there is nothing to compare, and the three ratio cells
            // stay empty.
            std::cout << " | | |\n";
        }
    }
    std::cout << '\n';
}

// Spreads the time from the first frame to the exit over the Down keys, so Enter and leaving are
// in it too: 25 ms at K = 50 makes 0.500 ms a key. No row comes back for K = 0, which would divide
// by zero, or when either picker has no figures.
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

std::string systemCallsText(const Count& count) {
    constexpr std::size_t kLeading = 4;
    std::vector<std::pair<std::string, double>> kinds(count.kinds.begin(), count.kinds.end());
    // By magnitude, because a difference between two counts can be negative: -3 ranks ahead of 1.
    // The stable sort keeps ties in the order the kinds came in.
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
        return std::fabs(a.second) > std::fabs(b.second);
    });
    std::string named;
    // Starts at the total and loses each kind that is named, so what remains is the "other"
    // figure: 190 less 37, 32, 29 and 24 leaves 68.
    double rest = count.total;
    for (std::size_t i = 0; i < std::min(kLeading, kinds.size()); ++i) {
        named += (named.empty() ? "" : ", ") + callNumber(kinds[i].second) + " " + kinds[i].first;
        rest -= kinds[i].second;
    }
    // With four kinds or fewer, each is named and no remainder is printed.
    if (kinds.size() > kLeading) {
        named += ", " + callNumber(rest) + " other";
    }
    return named.empty() ? callNumber(count.total) : callNumber(count.total) + " (" + named + ")";
}

void printCounts(const CountedSize& size, const std::vector<const Picker*>& present,
                 const std::vector<Counts>& counts) {
    std::cout << "### Counts, N = " << size.options << " options";
    if (size.window.rows != kSmall.rows || size.window.columns != kSmall.columns) {
        std::cout << ", " << size.window.columns << "x" << size.window.rows;
    }
    std::cout << "\n\n"
              << "| picker | start and exit, no key: instructions | system calls "
                 "| per key: instructions | system calls |\n"
                 "|---|---:|---|---:|---|\n";
    // A count that was not taken, as when its tool is not installed, becomes an empty cell and not
    // a 0.
    const auto cell = [](const std::optional<Count>& count, Tool tool) {
        if (!count) {
            return std::string();
        }
        return tool == Tool::instructions ? grouped(count->total) : systemCallsText(*count);
    };
    for (std::size_t p = 0; p < present.size(); ++p) {
        const Scenario start{size.options, 0, size.window};
        const std::optional<Count> startInstructions =
            countAt(counts[p], start, Tool::instructions);
        const std::optional<Count> startCalls = countAt(counts[p], start, Tool::systemCalls);
        // One of the two counts is enough to keep the row.
        if (!startInstructions && !startCalls) {
            continue;  // not counted at this size
        }
        std::cout << "| " << present[p]->name << " | "
                  << cell(startInstructions, Tool::instructions) << " | "
                  << cell(startCalls, Tool::systemCalls) << " | "
                  << cell(keyCost(counts[p], size, Tool::instructions), Tool::instructions) << " | "
                  << cell(keyCost(counts[p], size, Tool::systemCalls), Tool::systemCalls) << " |\n";
    }
    std::cout << '\n';
}

void printOptionCosts(const std::vector<const Picker*>& present,
                      const std::vector<Counts>& counts) {
    std::cout << "### What an option adds to starting and leaving\n\n"
                 "| picker | instructions, N = 1,000 | N = "
              << grouped(kSlopeOptions) << " | per option |\n|---|---:|---:|---:|\n";
    for (std::size_t p = 0; p < present.size(); ++p) {
        // Both dereferences below rely on this check: a cost must come back only where the counts
        // at 1,000 and at kSlopeOptions both exist. The 1,000 is also spelled out in the heading,
        // so the two have to change together.
        const std::optional<double> cost = optionCost(counts[p]);
        if (!cost) {
            continue;
        }
        std::cout << "| " << present[p]->name << " | "
                  << grouped(countAt(counts[p], {1000, 0}, Tool::instructions)->total) << " | "
                  << grouped(countAt(counts[p], {kSlopeOptions, 0}, Tool::instructions)->total)
                  << " | " << grouped(*cost) << " |\n";
    }
    std::cout << '\n';
}

// The heading is printed even when there are no rows. Each row is a finished table line that lacks
// only its line break.
void printRows(const std::string& heading, const std::vector<std::string>& rows) {
    std::cout << heading;
    for (const std::string& row : rows) {
        std::cout << row << '\n';
    }
}

}  // namespace driver

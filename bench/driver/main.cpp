// The benchmark's driver: starts each picker the way a user meets it, times
// it and counts what it does, and prints the report.
//
// Every run gets a fresh pseudo-terminal, 80x24 or 200x60 (run.h). The pickers take
// turns run by run, and each figure is a median (timing.h). Then each
// picker runs again under callgrind and under strace, which count its
// instructions and system calls: figures that, unlike times, repeat
// (counts.h). The report (report.h) ends with the verdicts on pickone's
// targets (targets.h).

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "counts.h"
#include "pickers.h"
#include "report.h"
#include "run.h"
#include "settings.h"
#include "targets.h"
#include "timing.h"

namespace driver {

namespace {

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
    for (const CountedSize& size : kCountSizes) {
        printCounts(size, present, counting.counts);
    }
    printOptionCosts(present, counting.counts);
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
        std::vector<const Picker*> cast;
        std::copy_if(
            present.begin(), present.end(), std::back_inserter(cast),
            [&](const Picker* p) { return takesPart(p->role, p->optionsFromPipe, scenario); });
        const std::vector<std::vector<Run>> results = runScenario(cast, scenario, runs);
        std::vector<Summary> summaries;
        for (std::size_t p = 0; p < cast.size(); ++p) {
            summaries.push_back(summarise(*cast[p], results[p]));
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

}  // namespace driver

int main(int argc, char* argv[]) {
    const std::optional<driver::Settings> settings = driver::readSettings(argc, argv);
    if (!settings) {
        return driver::usage();
    }
    const std::vector<driver::Picker> all = driver::pickers(*settings);
    if (settings->show.empty()) {
        return driver::measureAll(all, *settings) ? 0 : 1;
    }
    for (const driver::Picker& p : all) {
        if (p.name == settings->show && !p.path.empty()) {
            return driver::showRun(p, settings->showScenario);
        }
    }
    std::cerr << "driver: no picker \"" << settings->show << "\" here\n";
    return 1;
}

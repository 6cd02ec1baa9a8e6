/*
 * Turns repeated picker runs into medians that can be compared. Each run goes through runToMarker,
 * whose clock readings and resource usage become one Run; summarise then sets failed runs aside,
 * keeping their reasons, and reduces the rest. A Summary points at its picker, and the lookups
 * return pointers into the vector they are given, so both must outlive the results.
 */
#include "timing.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "run.h"

namespace driver {

namespace {

constexpr unsigned kShuffleSeed = 20;  // the same orders in every invocation

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Seconds and microseconds both become milliseconds: 1 s and 250000 us give 1250.
double millis(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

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

// The median of `values`, which are not empty.
double median(std::vector<double> values) {
    // `values` is a copy, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Of 1, 2, 4, 9 this takes (2 + 4) / 2 = 3; of 1, 2, 9 the middle one, 2.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::vector<std::vector<Run>> runScenario(const std::vector<const Picker*>& present,
                                          const Scenario& scenario, int runs) {
    for (const Picker* picker : present) {
        measureRun(*picker, scenario);  // warm-up, not counted
    }
    std::vector<std::vector<Run>> results(present.size());
    // Indexes are shuffled, not pickers, so results[p] still belongs to present[p].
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
        // Subtracted within each run: the median of these differences need not equal the
        // difference of the two medians.
        after.push_back(run.wallMs - run.frameMs);
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        rss.push_back(static_cast<double>(run.rssKiB));
    }
    // The five vectors grow together, so this one check keeps median() from getting an empty one.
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

const Summary* measured(const std::vector<Summary>& summaries, Role role) {
    for (const Summary& s : summaries) {
        if (s.measured && s.picker->role == role) {
            return &s;
        }
    }
    return nullptr;
}

const Summary* fasterPeer(const std::vector<Summary>& summaries) {
    const Summary* faster = nullptr;
    for (const Summary& s : summaries) {
        // An unmeasured summary has a wall time of 0 and would win if it were not excluded; on a
        // tie the earlier peer stays.
        if (s.measured && s.picker->role == Role::peer &&
            (faster == nullptr || s.wallMs < faster->wallMs)) {
            faster = &s;
        }
    }
    return faster;
}

}  // namespace driver

// The timed runs: every picker in a scenario, run after run and taking
// turns, so that a slow spell of the machine falls on all of them alike;
// then the medians of the runs that went as expected.
#pragma once

#include <string>
#include <vector>

#include "pickers.h"

namespace driver {

// One timed run: until the first frame was complete, until the picker was
// reaped, the picker's CPU time and its peak memory.
struct Run {
    std::string failure;  // empty when the run went as expected
    double frameMs = 0, wallMs = 0, cpuMs = 0;
    long rssKiB = 0;
};

// Every picker runs once uncounted, then `runs` times, once per round in an
// order shuffled afresh each round (always the same shuffles): which run
// came just before measurably changes the next one's time, so no picker may
// always follow the same one. results[p] are the runs of present[p].
std::vector<std::vector<Run>> runScenario(const std::vector<const Picker*>& present,
                                          const Scenario& scenario, int runs);

struct Summary {
    const Picker* picker = nullptr;
    std::vector<std::string> failures;  // one per failed run
    bool measured = false;              // some run went as expected
    // Medians; afterMs is from the first frame to the end.
    double frameMs = 0, afterMs = 0, wallMs = 0, cpuMs = 0, rssKiB = 0;
};

// The medians of the runs that went as expected, and why the others failed.
Summary summarise(const Picker& picker, const std::vector<Run>& runs);

// The measured summary of the first picker in `role`; null when none.
const Summary* measured(const std::vector<Summary>& summaries, Role role);

// The measured peer with the shortest wall time; null when none.
const Summary* fasterPeer(const std::vector<Summary>& summaries);

}  // namespace driver

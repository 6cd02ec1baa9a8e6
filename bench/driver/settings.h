// The driver's command line: which programs to measure, how many runs, and
// whether to count, or to show the bytes of one run instead.
#pragma once

#include <optional>
#include <string>

#include "pickers.h"

namespace driver {

struct Settings {
    int runs = 51;
    // The programs built beside the driver, unless other paths are given.
    std::string pickone, cursesFloor, writeFloor;
    std::string portable, other;  // measured beside pickone when given
    bool counts = true;           // --no-counts: wall times alone
    int countRuns = 1;            // runs per count; counts repeat, so one is enough
    std::string show;             // --show: the one picker to run
    Scenario showScenario{20, 0};
};

// The settings from the command line; nothing when it makes no sense.
std::optional<Settings> readSettings(int argc, const char* const argv[]);

// Says how the driver is run, on stderr; returns the status for that.
int usage();

}  // namespace driver

/*
 * Starts from built-in program paths and the defaults in Settings, lets the arguments override
 * them from left to right, then checks the numbers once at the end. An unknown argument, a missing
 * value or a number out of range discards the whole result. The usage text comes with its own exit
 * status, 2.
 */
#include "settings.h"

#include <cstdlib>
#include <iostream>

namespace driver {

std::optional<Settings> readSettings(int argc, const char* const argv[]) {
    Settings settings;
    settings.pickone = PICKONE_BINARY;
    settings.cursesFloor = CURSES_FLOOR_BINARY;
    settings.writeFloor = WRITE_FLOOR_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag in last place has no value, so its branch is passed over and the final else
        // rejects the command line.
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
            // Three values must follow: for "driver --show dialog 20 50", i is 1 and argc is 5, so
            // 4 < 5 holds.
            settings.show = argv[++i];
            settings.showScenario.options = std::atoi(argv[++i]);
            settings.showScenario.downs = std::atoi(argv[++i]);
        } else {
            return std::nullopt;
        }
    }
    const Scenario& shown = settings.showScenario;
    // atoi gives 0 for text without a number, so "--runs abc" ends here. The defaults 20 and 0
    // pass when --show is absent.
    if (settings.runs < 1 || settings.countRuns < 1 || shown.options < 1 || shown.downs < 0) {
        return std::nullopt;
    }
    return settings;
}

int usage() {
    std::cerr << "usage: driver [--runs R] [--pickone PATH] [--curses-floor PATH]\n"
                 "              [--write-floor PATH] [--portable PATH] [--other PATH]\n"
                 "              [--no-counts] [--count-runs R]\n"
                 "       driver --show PICKER OPTIONS DOWNS  (one run, its bytes dumped)\n";
    return 2;
}

}  // namespace driver

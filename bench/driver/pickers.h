// What the benchmark runs: its scenarios, and the pickers with their
// command lines, the bytes that close their first frame and the choice each
// must report.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace driver {

struct Settings;

// A picker shown `options` options, then typed `downs` Down keys and Enter.
struct Scenario {
    int options;
    int downs;
};

// The scenarios that are timed, in the order of the report.
inline constexpr Scenario kScenarios[] = {{20, 0}, {20, 50}, {1000, 50}};

// "N = 20, K = 0": how the tables name a scenario.
std::string scenarioName(const Scenario& scenario);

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

// Every picker the settings ask for, in the order of the tables: pickone,
// dialog, whiptail (their path empty when not on PATH), the two floors, and
// the portable and the other build when they are given.
std::vector<Picker> pickers(const Settings& settings);

// The pickers of `all` that are installed; prints a line for each that is not.
std::vector<const Picker*> installed(const std::vector<Picker>& all);

}  // namespace driver

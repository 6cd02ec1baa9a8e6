// What the benchmark runs: its scenarios, and the pickers with their
// command lines, the bytes that close their first frame and the choice each
// must report.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace driver {

struct Settings;

// The terminal's size, in rows and columns.
struct Window {
    unsigned short rows, columns;
};
inline constexpr Window kSmall{24, 80}, kLarge{60, 200};

// Who takes part in a scenario.
enum class Cast {
    everyone,    // every picker but pickone fed from a pipe
    frames,      // the builds of pickone and the write floor: what redrawing costs
    pipeBeside,  // the builds of pickone, each beside itself fed from a pipe
};

// A picker shown `options` options on a terminal of `window`, then typed
// `downs` Down keys and Enter.
struct Scenario {
    int options;
    int downs;
    Window window = kSmall;
    Cast cast = Cast::everyone;
};

// The scenarios that are timed, in the order of the report. At 10,000
// options ten keys are enough for what a key costs, and the peers, which
// draw a screenful, add nothing there; a start from a pipe is weighed
// against the same start with the options as arguments.
inline constexpr Scenario kScenarios[] = {
    {20, 0},
    {20, 50},
    {20, 50, kLarge},
    {1000, 50},
    {1000, 50, kLarge},
    {10000, 10, kSmall, Cast::frames},
    {10000, 10, kLarge, Cast::frames},
    {1000, 0, kSmall, Cast::pipeBeside},
    {100000, 0, kSmall, Cast::pipeBeside},
};

// "N = 20, K = 0", and the window when it is not 80x24: "N = 20, K = 50,
// 200x60". How the tables name a scenario.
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

// Whether `role` is a build of pickone: the subject, the portable or another.
bool isPickone(Role role);

// Whether a picker in `role`, fed from a pipe or not, takes part in `scenario`.
bool takesPart(Role role, bool optionsFromPipe, const Scenario& scenario);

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
    // The options as lines on standard input, a pipe, and the title alone
    // as the argument; written by the driver as the picker reads them.
    bool optionsFromPipe = false;
};

// Every picker the settings ask for, in the order of the tables: pickone,
// dialog, whiptail (their path empty when not on PATH), the two floors, the
// portable and the other build when they are given, then each build of
// pickone again, fed from a pipe.
std::vector<Picker> pickers(const Settings& settings);

// The lines a picker fed from a pipe reads in `scenario`: one option a line.
std::string pipedOptions(const Scenario& scenario);

// The pickers of `all` that are installed; prints a line for each that is not.
std::vector<const Picker*> installed(const std::vector<Picker>& all);

}  // namespace driver

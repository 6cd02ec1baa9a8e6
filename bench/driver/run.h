// One run of a picker as a user meets it: started on a fresh
// pseudo-terminal of the scenario's size, fed its options on a pipe if it
// takes them so, its first frame awaited, the scenario's keys typed in one
// write (as a held-down key and a quick Enter would), everything it writes
// read, and the picker reaped and checked: status 0 and the right choice in
// the right place.
//
// The child starts as a fork of this driver, and the kernel counts that copy
// in its peak memory; a run therefore keeps only a tail of what it reads, so
// that the driver's own half a megabyte stays below any picker's.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "pickers.h"

namespace driver {

using Clock = std::chrono::steady_clock;

// Every picker sees the same terminal, whatever the caller's is.
inline constexpr const char* kTerm = "xterm-256color";
// A run that takes longer has hung.
inline constexpr std::chrono::seconds kDeadline{20};

// A program the picker runs under, such as a counting tool, how long a run
// may take with it, how long the picker must have been quiet after its
// first frame before the keys are typed, and whether it sees the caller's
// environment. No program: the picker runs on its own.
struct Wrapper {
    std::vector<std::string> args;  // the program and its options, before the picker's
    std::chrono::seconds deadline = kDeadline;
    std::chrono::milliseconds settle{0};
    // TERM, LC_ALL, HOME and PATH alone, and / as the working directory, so
    // that what the picker counts is the same from any shell and folder
    // (getenv looks through every variable, and the counts were seen to
    // change with the folder as well). Otherwise the caller's environment
    // with the terminal's variables fixed (ptyio::terminalEnvironment).
    bool bare = false;
};

// What driving the picker came to.
struct Drive {
    bool framed = false;
    Clock::time_point frameAt{};  // when the first frame was seen complete
    bool hung = false;            // still running at the deadline
};

// How the picker ended, and all it wrote on its standard error.
struct Ending {
    int status = 0;
    rusage usage{};
    Clock::time_point end;
    std::string errors;
};

// A run: the clock starts just before the fork and stops when the child is
// reaped; CPU time and peak memory are the child's own, from wait4.
struct Outcome {
    Clock::time_point start;
    Drive drive;
    Ending ending;
    std::string failure;  // empty when the run went as expected
};

// A run in which the first frame is complete when the picker's marker has
// arrived and the picker has been quiet for the wrapper's settling time since.
Outcome runToMarker(const Picker& picker, const Scenario& scenario, const Wrapper& wrapper = {});

// One run, its bytes dumped on stdout: the first frame (taken as complete
// after half a second of quiet), all that the terminal got and the standard
// error. Returns the exit status for the driver.
int showRun(const Picker& picker, const Scenario& scenario);

// The first line `command` writes on stdout, run by the shell, without its
// line end; empty when it writes none. For the version of a tool.
std::string firstLine(const std::string& command);

}  // namespace driver

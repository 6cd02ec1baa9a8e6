// The counts: the instructions a picker executes (under callgrind) and the
// system calls it makes (under strace), which repeat where times swing by
// several per cent from run to run on a shared machine.
//
// Each picker runs under each counter on the same kind of terminal and is
// typed the same keys as in the timed runs, once with no key and once with
// kCountKeys; what a key costs is the difference over kCountKeys, the keys
// typed after the first frame. These runs come after the timed ones and
// their times are not looked at.
//
// One thing does not repeat: ncurses keys its list of terminfo folders on
// time(), so a start during which the clock's second turns takes a path
// some 800 instructions apart. It shows now and then on a busy machine;
// --count-runs 3 keeps the count that most runs agree on.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pickers.h"

namespace driver {

inline constexpr int kCountKeys = 50;

// The sizes counted with no key and with kCountKeys: those of the timed
// scenarios with peers, in both windows.
struct CountedSize {
    int options;
    Window window;
};
inline constexpr CountedSize kCountSizes[] = {
    {20, kSmall}, {1000, kSmall}, {20, kLarge}, {1000, kLarge}};
// Counted with no key as well, by the builds of pickone and the write
// floor: with 1,000, what an option adds to starting and leaving.
inline constexpr int kSlopeOptions = 10000;

enum class Tool { instructions, systemCalls };

// What a tool counted in one run, or the difference of two such runs: the
// total and, for system calls, the number of each kind, by name.
struct Count {
    double total = 0;
    std::map<std::string, double> kinds;
    bool operator==(const Count& other) const {
        return total == other.total && kinds == other.kinds;
    }
};

// A counting tool found on PATH; `program` is empty when it is not there.
struct Counter {
    Tool tool;
    std::string package;      // its Debian package, also the program's name
    std::string program;      // its path
    std::string description;  // what counts, the tool's version and its options
};

// callgrind and strace, as far as they are installed.
std::vector<Counter> counters();

// The total of the one event callgrind collects, from the "summary:" line
// of its output file; nothing when there is no such line.
std::optional<Count> readInstructions(std::istream& out);

// The calls of each kind and their total from the table of `strace -c`: a
// heading, a rule of dashes, one row per kind of call ("% time, seconds,
// usecs/call, calls, errors, syscall", errors left blank when there are
// none), another rule and the total row, which is not read. Nothing when
// the table has not both rules.
std::optional<Count> readSystemCalls(std::istream& out);

// The kinds of system call that `count` has more or fewer of than `kept`:
// " (+1 poll, -1 read)"; empty when they agree or have no kinds.
std::string kindsApart(const Count& count, const Count& kept);

// One picker's counts, by number of options, keys typed, window (rows,
// columns) and tool.
using Counts = std::map<std::tuple<int, int, unsigned short, unsigned short, Tool>, Count>;

struct Counting {
    std::vector<Counts> counts;      // counts[p] are those of present[p]
    std::vector<std::string> notes;  // failed runs, and counts that did not repeat
    bool failed = false;
};

// Each picker under each of `using_`, `runs` times per count, its files in
// `dir`: with no key and with kCountKeys at each of kCountSizes, and with no
// key at kSlopeOptions (those that draw frames); the curses floor, which
// reads one key whatever is typed, only with no key and at the first size. Of each count, the one
// most runs agree on is kept (the first of those that tie), and a note made of each run that failed
// or counted otherwise.
Counting countAll(const std::vector<const Picker*>& present, const std::vector<Counter>& using_,
                  int runs, const std::string& dir);

// The count of this scenario's size, keys and window, by this tool; nothing
// when not counted.
std::optional<Count> countAt(const Counts& counts, const Scenario& scenario, Tool tool);

// What a key costs by this tool at this size: the difference between the
// runs with kCountKeys and with none, over kCountKeys, with the kinds that
// differ.
std::optional<Count> keyCost(const Counts& counts, const CountedSize& size, Tool tool);

// What an option adds to starting and leaving, in instructions: the slope
// between 1,000 options and kSlopeOptions, both with no key.
std::optional<double> optionCost(const Counts& counts);

}  // namespace driver

// What pickone is held to: every limit, and the verdicts that say which are
// met. Each limit is a ceiling on a ratio or a time of pickone's; each
// verdict is a row of the report's targets table, "| scenario | measure |
// value | limit | met |" (or "missed |").
#pragma once

#include <string>
#include <vector>

#include "counts.h"
#include "pickers.h"
#include "timing.h"

namespace driver {

// N = 20, K = 0: pickone's wall time over the faster peer's (dialog or
// whiptail): starting a menu takes pickone at most 65 % of their time.
inline constexpr double kStartOverPeer = 0.65;
// N = 20, K = 50, in either window: the same with keys typed, where each
// key redraws the frame: at most 75 %.
inline constexpr double kKeysOverPeer = 0.75;
// N = 20, K = 0: pickone's wall time over the curses floor's: the menu may
// add at most 5 % to starting and leaving curses.
inline constexpr double kStartOverCursesFloor = 1.05;
// N = 20, K = 0: the same for the portable build (--portable), which has no
// shared library to load: at most 90 % of the floor, a curses program built
// the default way.
inline constexpr double kPortableStartOverCursesFloor = 0.9;
// N = 1000, K = 50: wall milliseconds per key, a thousand lines redrawn each
// time; just under a frame of a 60 Hz screen.
inline constexpr double kMsPerKey = 16;
// Every scenario with keys, in either window: the wall time of a key after
// the first frame over the write floor's: curses and the C++ streams may add
// at most 5 % to what the frame's bytes cost.
inline constexpr double kKeyOverWriteFloor = 1.05;
// Counted, in either window: pickone's instructions per key over the write
// floor's, which makes the same writes and nothing else. Most of the
// difference is the program's own output conventions (the stream flushed
// a line, the list passed by value, printf for the cursor home:
// docs/benchmark.md); the limits stand a little above what it costs with
// them, 13.9 times at 20 options and 11.0 at 1,000, so that a change that
// adds to a key's cost shows.
inline constexpr double kFewInstructionsOverWriteFloor = 15;
inline constexpr double kManyInstructionsOverWriteFloor = 12;
// Counted: what an option adds to starting and leaving, in instructions
// (reading it, making the form it is shown in, drawing it once).
inline constexpr double kInstructionsPerOption = 650;

// The verdicts this timed scenario decides: pickone's, then those of the
// portable build and of another build measured beside it (--portable,
// --other), each led by its name.
std::vector<std::string> judge(const Scenario& scenario, const std::vector<Summary>& summaries);

// The verdicts the counts decide: at each counted size, each build's
// instructions per key over the write floor's, and what an option adds to
// a start. counts[p] are those of present[p].
std::vector<std::string> judgeCounts(const std::vector<const Picker*>& present,
                                     const std::vector<Counts>& counts);

}  // namespace driver

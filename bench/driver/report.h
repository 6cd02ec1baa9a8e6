// The report the driver prints, in Markdown: the machine and the libraries,
// a table of times per scenario, the counts, and the rows of the targets
// and cost-per-key tables. Every line goes to stdout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "counts.h"
#include "pickers.h"
#include "timing.h"

namespace driver {

// The processor, the kernel, curses' and each installed peer's version, and
// the terminal every picker is given.
void printMachine(const std::vector<Picker>& all);

// A line for each failed run; true when there was one.
bool printFailures(const std::vector<Summary>& summaries);

// The scenario's table: each picker's medians, and pickone's over each.
void printTable(const Scenario& scenario, const std::vector<Summary>& summaries);

// pickone's time per key beside the write floor's, both after the first
// frame: the row of the cost-per-key table for this scenario, if it has
// keys and both were measured.
std::optional<std::string> costPerKey(const Scenario& scenario,
                                      const std::vector<Summary>& summaries);

// The table of counts at this size: each picker's start and exit, and a
// key's cost. counts[p] are those of present[p]; a picker not counted at
// this size has no row.
void printCounts(const CountedSize& size, const std::vector<const Picker*>& present,
                 const std::vector<Counts>& counts);

// The table of what an option adds to a start, for each picker counted at
// both sizes of the slope.
void printOptionCosts(const std::vector<const Picker*>& present, const std::vector<Counts>& counts);

// A count of system calls as a cell: the total, then the kinds that count
// most, "27 (21 write, 3 read, 2 rt_sigaction, 1 poll)", and what the others
// come to ("..., 5 other").
std::string systemCallsText(const Count& count);

// `heading`, then each row on a line of its own.
void printRows(const std::string& heading, const std::vector<std::string>& rows);

}  // namespace driver

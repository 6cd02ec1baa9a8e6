/*
 * Turns measured times and counts into finished Markdown table rows, holding no state between
 * calls. For times, each build of pickone that was measured is compared with the peers and floors
 * of the same scenario, under a start limit chosen for that build. For counts, the write floor's
 * cost per key is found first at each size, and the builds are divided by it; the cost of an
 * option is judged last, against a fixed number. A missing measurement mostly means no row, but a
 * missing peer is reported in one.
 */
#include "targets.h"

#include "format.h"

namespace driver {

namespace {

// What leads a count's measure: nothing for pickone itself, started with
// its options as arguments, else the picker's name.
std::string ledBy(const Picker& picker) {
    return picker.role == Role::subject && !picker.optionsFromPipe ? "" : picker.name + ": ";
}

// A value equal to its limit is met. The comparison takes the number itself, not the text in the
// cell, so 0.754 against 0.75 is missed.
std::string verdict(const Scenario& scenario, const std::string& what, double value, double limit) {
    return "| " + scenarioName(scenario) + " | " + what + " | " + fixed(value, 2) + " | " +
           fixed(limit, 2) + " | " + (value <= limit ? "met |" : "missed |");
}

// The verdicts that this scenario decides for one build of pickone, each
// measure led by `who`; `startOverFloor` is its limit on starting against
// the curses floor.
std::vector<std::string> judgeBuild(const Scenario& scenario, const std::vector<Summary>& summaries,
                                    const Summary& mine, const std::string& who,
                                    double startOverFloor) {
    std::vector<std::string> rows;
    if (scenario.options == 20 && scenario.cast == Cast::everyone) {
        const Summary* faster = fasterPeer(summaries);
        const double limit = scenario.downs == 0 ? kStartOverPeer : kKeysOverPeer;
        // Without a peer there is nothing to divide by; the row keeps its five columns, with
        // value, limit and verdict blank. With one, 12 ms against 20 ms gives 0.60, which meets
        // the 0.65 for a start.
        rows.push_back(faster == nullptr
                           ? "| " + scenarioName(scenario) + " | " + who +
                                 "wall ÷ faster peer | no peer installed | | |"
                           : verdict(scenario,
                                     who + "wall ÷ faster peer (" + faster->picker->name + ")",
                                     mine.wallMs / faster->wallMs, limit));
    }
    const Summary* floor = measured(summaries, Role::cursesFloor);
    if (scenario.downs == 0 && floor != nullptr) {
        rows.push_back(verdict(scenario, who + "wall ÷ curses floor", mine.wallMs / floor->wallMs,
                               startOverFloor));
    }
    const Summary* writeFloor = measured(summaries, Role::writeFloor);
    // Both totals cover the same number of keys, so their ratio is already the ratio per key: 41
    // ms over 40 ms is 1.025. A floor time of zero would make the division meaningless.
    if (scenario.downs > 0 && writeFloor != nullptr && writeFloor->afterMs > 0) {
        rows.push_back(verdict(scenario, who + "wall per key after the first frame ÷ write floor's",
                               mine.afterMs / writeFloor->afterMs, kKeyOverWriteFloor));
    }
    // Unlike the row above, this divides the whole run, start included, by the keys: 700 ms over
    // 50 keys is 14. Only a window with as many rows as kSmall is judged.
    if (scenario.options == 1000 && scenario.downs > 0 && scenario.window.rows == kSmall.rows) {
        rows.push_back(verdict(scenario, who + "wall ms per key (whole run ÷ K)",
                               mine.wallMs / scenario.downs, kMsPerKey));
    }
    return rows;
}

}  // namespace

std::vector<std::string> judge(const Scenario& scenario, const std::vector<Summary>& summaries) {
    struct Judged {
        Role role;
        double startOverFloor;
    };
    std::vector<std::string> rows;
    // This order is the order of the rows. The portable build differs from the other two only in
    // its start limit.
    for (const Judged judged : {Judged{Role::subject, kStartOverCursesFloor},
                                Judged{Role::portable, kPortableStartOverCursesFloor},
                                Judged{Role::otherBuild, kStartOverCursesFloor}}) {
        const Summary* build = measured(summaries, judged.role);
        if (build == nullptr) {
            continue;
        }
        const std::string who = judged.role == Role::subject ? "" : build->picker->name + ": ";
        const std::vector<std::string> more =
            judgeBuild(scenario, summaries, *build, who, judged.startOverFloor);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::vector<std::string> judgeCounts(const std::vector<const Picker*>& present,
                                     const std::vector<Counts>& counts) {
    std::vector<std::string> rows;
    for (const CountedSize& size : kCountSizes) {
        // The write floor may stand anywhere in `present`, so a pass of its own finds its cost
        // before any build is divided by it.
        std::optional<Count> floor;
        for (std::size_t p = 0; p < present.size(); ++p) {
            if (present[p]->role == Role::writeFloor) {
                floor = keyCost(counts[p], size, Tool::instructions);
            }
        }
        const double limit =
            size.options <= 20 ? kFewInstructionsOverWriteFloor : kManyInstructionsOverWriteFloor;
        // With no floor cost, or one of zero, the loop never runs and this size gets no rows.
        for (std::size_t p = 0; floor && floor->total > 0 && p < present.size(); ++p) {
            const std::optional<Count> mine = keyCost(counts[p], size, Tool::instructions);
            if (mine && isPickone(present[p]->role)) {
                const std::string who = ledBy(*present[p]);
                rows.push_back(verdict({size.options, kCountKeys, size.window},
                                       who + "instructions per key ÷ write floor's",
                                       mine->total / floor->total, limit));
            }
        }
    }
    // Outside the loop over sizes, because an option's cost is one figure per picker, and it needs
    // no write floor.
    for (std::size_t p = 0; p < present.size(); ++p) {
        const std::optional<double> cost = optionCost(counts[p]);
        if (cost && isPickone(present[p]->role)) {
            const std::string who = ledBy(*present[p]);
            // Built by hand because verdict() names a single scenario, while this measure spans
            // two option counts.
            rows.push_back("| N = 1000 to " + std::to_string(kSlopeOptions) + ", K = 0 | " + who +
                           "instructions an option adds to a start | " + grouped(*cost) + " | " +
                           grouped(kInstructionsPerOption) + " | " +
                           (*cost <= kInstructionsPerOption ? "met |" : "missed |"));
        }
    }
    return rows;
}

}  // namespace driver

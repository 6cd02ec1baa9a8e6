#include "targets.h"

#include <iterator>

#include "format.h"

namespace driver {

namespace {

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
    if (scenario.options == 20) {
        const Summary* faster = fasterPeer(summaries);
        const double limit = scenario.downs == 0 ? kStartOverPeer : kKeysOverPeer;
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
    if (scenario.options == 1000 && scenario.downs > 0) {
        rows.push_back(verdict(scenario, who + "wall ms per key (whole run ÷ K)",
                               mine.wallMs / scenario.downs, kMsPerKey));
        rows.push_back(verdict(scenario, who + "wall ms per key (after first frame ÷ K)",
                               mine.afterMs / scenario.downs, kMsPerKey));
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
    const int options = kCountOptions[std::size(kCountOptions) - 1];
    std::optional<Count> floor;
    for (std::size_t p = 0; p < present.size(); ++p) {
        if (present[p]->role == Role::writeFloor) {
            floor = keyCost(counts[p], options, Tool::instructions);
        }
    }
    std::vector<std::string> rows;
    for (std::size_t p = 0; floor && floor->total > 0 && p < present.size(); ++p) {
        const Role role = present[p]->role;
        const std::optional<Count> mine = keyCost(counts[p], options, Tool::instructions);
        if (mine && (role == Role::subject || role == Role::portable || role == Role::otherBuild)) {
            const std::string who = role == Role::subject ? "" : present[p]->name + ": ";
            rows.push_back(verdict({options, kCountKeys},
                                   who + "instructions per key ÷ write floor's",
                                   mine->total / floor->total, kInstructionsOverWriteFloor));
        }
    }
    return rows;
}

}  // namespace driver

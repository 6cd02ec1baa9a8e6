#include "pickers.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "expected.h"
#include "ptyio.h"
#include "settings.h"

namespace driver {

namespace {

constexpr const char* kTitle = "Pick one";

std::string optionText(int index) { return "option " + std::to_string(index + 1); }

std::vector<std::string> menuItems(const Scenario& s) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(s.options));
    for (int i = 0; i < s.options; ++i) {
        args.push_back(optionText(i));
    }
    return args;
}

// dialog and whiptail take a tag and a description per item; the tag is
// what they print, so it carries the option's text and the description is
// left empty. "0 0 0" lets them size the box to the terminal.
std::vector<std::string> tagged(const Scenario& s) {
    std::vector<std::string> args = {"--menu", kTitle, "0", "0", "0"};
    for (const std::string& text : menuItems(s)) {
        args.push_back(text);
        args.emplace_back();
    }
    return args;
}

// pickone's command line and frames, run from `path`; the write floor and
// another build take the same. Fed from a pipe, the title alone.
Picker pickoneAt(std::string name, Role role, std::string path, bool fromPipe = false) {
    return {std::move(name), role, std::move(path),
            [fromPipe](const Scenario& s) {
                if (fromPipe) {
                    return std::vector<std::string>{kTitle};
                }
                std::vector<std::string> args = menuItems(s);
                args.insert(args.begin(), kTitle);
                return args;
            },
            // The whole list is drawn; its last line closes the frame.
            [](const Scenario& s) {
                return expected::kPlain + optionText(s.options - 1) + expected::kLineEnd;
            },
            // Down wraps from the last option to the first.
            [](const Scenario& s) { return optionText(s.downs % s.options); }, false, fromPipe};
}

// Both peers stop at the last option and show only what fits. Their first
// frame is complete with the last piece each draws: dialog its button row
// (the word Cancel, between attribute changes), whiptail the bottom right
// corner of its box (docs/benchmark.md says how this was found; `--show`
// dumps the bytes).
Picker peer(const std::string& name, const std::string& lastPiece) {
    return {name,
            Role::peer,
            ptyio::findOnPath(name),
            tagged,
            [lastPiece](const Scenario&) { return lastPiece; },
            [](const Scenario& s) { return optionText(std::min(s.downs, s.options - 1)); },
            true};
}

}  // namespace

std::string scenarioName(const Scenario& scenario) {
    std::string name =
        "N = " + std::to_string(scenario.options) + ", K = " + std::to_string(scenario.downs);
    if (scenario.window.rows != kSmall.rows || scenario.window.columns != kSmall.columns) {
        name += ", " + std::to_string(scenario.window.columns) + "x" +
                std::to_string(scenario.window.rows);
    }
    return name;
}

bool isPickone(Role role) {
    return role == Role::subject || role == Role::portable || role == Role::otherBuild;
}

bool takesPart(Role role, bool optionsFromPipe, const Scenario& scenario) {
    switch (scenario.cast) {
        case Cast::everyone: return !optionsFromPipe;
        case Cast::frames: return !optionsFromPipe && (isPickone(role) || role == Role::writeFloor);
        case Cast::pipeBeside: return isPickone(role);
    }
    return false;
}

std::string pipedOptions(const Scenario& scenario) {
    std::string lines;
    for (const std::string& text : menuItems(scenario)) {
        lines += text + '\n';
    }
    return lines;
}

std::vector<Picker> pickers(const Settings& settings) {
    std::vector<Picker> all;
    all.push_back(pickoneAt("pickone", Role::subject, settings.pickone));
    all.push_back(peer("dialog", "Cancel"));
    all.push_back(peer("whiptail", "\u2518"));
    all.push_back({"curses floor", Role::cursesFloor, settings.cursesFloor,
                   [](const Scenario&) { return std::vector<std::string>{}; },
                   [](const Scenario&) { return std::string("press a key"); },
                   [](const Scenario&) { return std::string(); }});
    all.push_back(pickoneAt("write floor", Role::writeFloor, settings.writeFloor));
    if (!settings.portable.empty()) {
        all.push_back(pickoneAt("pickone (portable)", Role::portable, settings.portable));
    }
    // Another build of pickone, to weigh a change of the build head to head.
    if (!settings.other.empty()) {
        all.push_back(
            pickoneAt("pickone (" + settings.other + ")", Role::otherBuild, settings.other));
    }
    for (std::size_t p = 0, builds = all.size(); p < builds; ++p) {
        if (isPickone(all[p].role)) {
            all.push_back(
                pickoneAt(all[p].name + ", options from a pipe", all[p].role, all[p].path, true));
        }
    }
    return all;
}

std::vector<const Picker*> installed(const std::vector<Picker>& all) {
    std::vector<const Picker*> present;
    for (const Picker& p : all) {
        if (p.path.empty()) {
            std::cout << "Skipped " << p.name << ": not installed (apt-get install " << p.name
                      << ")\n";
        } else {
            present.push_back(&p);
        }
    }
    return present;
}

}  // namespace driver

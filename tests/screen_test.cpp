// What a person sees in a real terminal emulator (tmux) while using the menu:
// the menu from the very start, the marked line moving, and the user's own
// screen intact afterwards, with the choice right below the command.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "expected.h"
#include "tmux_session.h"

namespace {

// Typed as a bare name, found through PATH, so that the prompt line fits the
// window however long the path to the build is.
const std::string kCommand = "pickone Fruit apple banana cherry";

void putBuildOnPath() {
    const std::string binary = PICKONE_BINARY;
    const char* path = std::getenv("PATH");
    const std::string dir = binary.substr(0, binary.rfind('/'));
    setenv("PATH", (dir + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
}

tmux::Screen menu(int selected) {
    tmux::Screen rows = {"Fruit"};
    const char* fruit[] = {"apple", "banana", "cherry"};
    for (int i = 0; i < 3; ++i) {
        rows.push_back((i == selected ? expected::kPointer + " " : "  ") + fruit[i]);
    }
    return rows;
}

bool is(const tmux::Screen& screen, const tmux::Screen& expected) { return screen == expected; }

TEST(ScreenTmux, MenuShowsAtOnceMovesAndLeavesTheShellIntact) {
    putBuildOnPath();
    tmux::Session term;
    term.sendLiteral("echo before-one; echo before-two");
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("before-two")) << tmux::show(term.screen());

    term.sendLiteral(kCommand);
    term.send({"Enter"});
    // Before any key: the whole menu, the first option marked, nothing else.
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) { return is(s, menu(0)); }))
        << tmux::show(term.screen());

    term.send({"Down"});
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) { return is(s, menu(1)); }))
        << tmux::show(term.screen());

    // A resize makes curses clear the screen; the menu must come straight back.
    term.resize(60, 10);
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) { return is(s, menu(1)); }))
        << tmux::show(term.screen());

    term.send({"Enter"});
    const tmux::Screen after = {"$ echo before-one; echo before-two",
                                "before-one",
                                "before-two",
                                "$ " + kCommand,
                                "banana",
                                "$"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return is(s, after); }))
        << "expected:\n"
        << tmux::show(after) << "got:\n"
        << tmux::show(term.screen());
}

// Ctrl-Z, the window resized while the program is stopped, then fg: the
// menu comes back whole at once, the same option marked, and keys work.
TEST(ScreenTmux, ComesBackWholeAfterAResizeWhileStopped) {
    putBuildOnPath();
    tmux::Session term;
    term.sendLiteral(kCommand);
    term.send({"Enter"});
    term.send({"Down"});
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) { return is(s, menu(1)); }))
        << tmux::show(term.screen());
    term.send({"C-z"});
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) {
        return !s.empty() && s.back() == "$" && s.size() > 1;
    })) << tmux::show(term.screen());
    term.resize(50, 8);
    term.resize(70, 14);
    term.sendLiteral("fg");
    term.send({"Enter"});
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) { return is(s, menu(1)); }))
        << tmux::show(term.screen());
    term.send({"Down"});
    ASSERT_TRUE(term.waitUntil([](const tmux::Screen& s) { return is(s, menu(2)); }))
        << tmux::show(term.screen());
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("cherry")) << tmux::show(term.screen());
}

// The script use: the menu on the terminal while the command substitution
// captures only the choice.
TEST(ScreenTmux, ExampleScriptGetsTheChoiceFromCommandSubstitution) {
    putBuildOnPath();
    tmux::Session term;
    term.sendLiteral(PICKONE_EXAMPLE);
    term.send({"Enter"});
    const tmux::Screen asked = {"Which fruit?", expected::kPointer + " apple", "  banana",
                                "  cherry"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == asked; }))
        << tmux::show(term.screen());
    term.send({"Down"});
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("You picked: banana")) << tmux::show(term.screen());
}

// Options handed over by xargs, which gives pickone /dev/null as its input:
// the keys still come from the person at the terminal.
TEST(ScreenTmux, KeysComeFromTheTerminalUnderXargs) {
    putBuildOnPath();
    tmux::Session term;
    term.sendLiteral("printf 'a a\\nb b\\n' | xargs -d '\\n' pickone Pick");
    term.send({"Enter"});
    const tmux::Screen asked = {"Pick", expected::kPointer + " a a", "  b b"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == asked; }))
        << tmux::show(term.screen());
    term.send({"Down"});
    const tmux::Screen moved = {"Pick", "  a a", expected::kPointer + " b b"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == moved; }))
        << tmux::show(term.screen());
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("b b")) << tmux::show(term.screen());
}

}  // namespace

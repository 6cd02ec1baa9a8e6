// What a person sees in a real terminal emulator (tmux) while using the menu:
// the menu from the very start, the marked line moving, and the user's own
// screen intact afterwards, with the choice right below the command.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "expected.h"
#include "ptyio.h"
#include "subject.h"
#include "tmux_session.h"

namespace {

// Typed as a bare name, found through PATH, so that the prompt line fits the
// window however long the path to the program is.
const std::string kCommand = "pickone Fruit apple banana cherry";

// While it lives, `pickone` on PATH, first, is the program under test: a
// link of that name in a folder of its own, whatever the program's file is
// called. The example script and xargs call it by that name too. Made
// before the tmux server starts, which takes PATH from this process.
class SubjectOnPath {
  public:
    SubjectOnPath() {
        char dir[] = "/tmp/pickone-path-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = dir;
        link_ = dir_ + "/pickone";
        if (symlink(subject::binary().c_str(), link_.c_str()) != 0) {
            throw std::runtime_error("cannot link " + link_ + " to " + subject::binary());
        }
        if (const char* path = std::getenv("PATH")) {
            saved_ = path;
        }
        setenv("PATH", (dir_ + ":" + saved_.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    ~SubjectOnPath() {
        if (saved_) {
            setenv("PATH", saved_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
        unlink(link_.c_str());
        rmdir(dir_.c_str());
    }
    SubjectOnPath(const SubjectOnPath&) = delete;
    SubjectOnPath& operator=(const SubjectOnPath&) = delete;

  private:
    std::string dir_, link_;
    std::optional<std::string> saved_;
};

tmux::Screen menu(int selected) {
    tmux::Screen rows = {"Fruit"};
    const char* fruit[] = {"apple", "banana", "cherry"};
    for (int i = 0; i < 3; ++i) {
        rows.push_back((i == selected ? expected::kPointer + " " : "  ") + fruit[i]);
    }
    return rows;
}

bool is(const tmux::Screen& screen, const tmux::Screen& expected) { return screen == expected; }

// Each test starts its own tmux server; without tmux there is nothing to
// test with, which is a skip, not a failure.
class ScreenTmux : public testing::Test {
  protected:
    void SetUp() override {
        if (ptyio::findOnPath("tmux").empty()) {
            GTEST_SKIP() << "tmux not found on PATH (Debian: tmux)";
        }
    }
};

TEST_F(ScreenTmux, MenuShowsAtOnceMovesAndLeavesTheShellIntact) {
    const SubjectOnPath onPath;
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
TEST_F(ScreenTmux, ComesBackWholeAfterAResizeWhileStopped) {
    const SubjectOnPath onPath;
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
TEST_F(ScreenTmux, ExampleScriptGetsTheChoiceFromCommandSubstitution) {
    const SubjectOnPath onPath;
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
TEST_F(ScreenTmux, KeysComeFromTheTerminalUnderXargs) {
    const SubjectOnPath onPath;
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

// Options as the lines of a pipe, as from `git branch`, given to the title
// alone: the menu shows them, and the keys come from the person at the
// terminal.
TEST_F(ScreenTmux, OptionsFromAPipe) {
    const SubjectOnPath onPath;
    tmux::Session term;
    term.sendLiteral("printf 'main\\nfeature x\\n' | pickone Branch");
    term.send({"Enter"});
    const tmux::Screen asked = {"Branch", expected::kPointer + " main", "  feature x"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == asked; }))
        << tmux::show(term.screen());
    term.send({"Down"});
    const tmux::Screen moved = {"Branch", "  main", expected::kPointer + " feature x"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == moved; }))
        << tmux::show(term.screen());
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("feature x")) << tmux::show(term.screen());
}

// Options from outside that would forge a line, retitle the window, clear
// the screen or break a row: each is shown on a row of its own, inert; a
// colour still shows; the choice is the very bytes given.
TEST_F(ScreenTmux, HostileTextIsShownNotObeyed) {
    const SubjectOnPath onPath;
    tmux::Session term(100, 12);
    const std::string before = term.title();
    const std::string args =
        "\"$(printf 'Files\\033]0;x\\007')\" \"$(printf 'zz\\033[1A\\033[2K\\r  fake')\" "
        "\"$(printf '\\033]2;PWNED\\007')\" \"$(printf '\\033[2J')\" \"$(printf 'line\\nfeed')\" "
        "\"$(printf '\\033[31mred\\033[0m')\"";
    term.sendLiteral("x=$(pickone " + args +
                     "); [ \"$x\" = \"$(printf 'zz\\033[1A\\033[2K\\r  "
                     "fake')\" ] && echo same bytes");
    term.send({"Enter"});
    const tmux::Screen shown = {"Files^[]0;x^G",  expected::kPointer + " zz^[[1A^[[2K^M  fake",
                                "  ^[]2;PWNED^G", "  ^[[2J",
                                "  line^Jfeed",   "  red"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == shown; }))
        << "expected:\n"
        << tmux::show(shown) << "got:\n"
        << tmux::show(term.screen());
    const tmux::Screen styled = term.styledScreen();
    ASSERT_EQ(styled.size(), shown.size()) << tmux::show(styled);
    EXPECT_NE(styled.back().find("\033[31mred"), std::string::npos) << ptyio::escape(styled.back());
    EXPECT_EQ(term.title(), before);
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("same bytes")) << tmux::show(term.screen());
    EXPECT_EQ(term.title(), before);
}

}  // namespace

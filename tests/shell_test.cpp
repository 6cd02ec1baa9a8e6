// pickone as a job of a real interactive shell, where a person stops it:
// bash on a terminal of the test's own, pickone started from its prompt.
// A Ctrl-Z typed right after a burst of arrow keys stops it at once, every
// time, whatever the keys' bytes were doing when the terminal flushed them;
// after `fg` the whole menu is back without a key. A SIGSTOP, which no
// handler sees and after which bash puts its own modes on the terminal, is
// followed by `fg` just as well: the next key moves the mark at once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"

namespace {

using namespace expected;
using namespace std::chrono_literals;

const std::vector<std::string> kOptions = {"apple", "banana", "cherry"};
const std::string kPrompt = "pickone-test$ ";

// Runs bash as a person's interactive shell, with a prompt of its own and
// none of the machine's start-up files.
class Shell {
  public:
    Shell() : run_({"/bin/bash", "--norc", "--noprofile", "-i"}, options()) {
        EXPECT_TRUE(run_.waitFor(kPrompt)) << run_.describe();
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    ~Shell() {
        run_.type("exit\r");
        run_.finish();
    }

    pty::Session& run() { return run_; }

    // Starts pickone from the prompt and waits for its menu; false at the
    // deadline.
    bool startPickone() {
        const std::size_t from = run_.output().size();
        std::string line = "'" + subject::binary() + "' Fruit";
        for (const std::string& option : kOptions) {
            line += " " + option;
        }
        run_.type(line + "\r");
        return run_.waitFor("cherry" + kLineEnd, from);
    }

    // pickone, as bash's one child.
    pid_t pickone() const { return pty::firstChild(run_.pid()); }

    // Types `fg` once bash has said the job stopped; false at the deadline.
    bool bringBack(std::size_t from) {
        if (!run_.waitFor("Stopped", from) || !run_.waitFor(kPrompt, from)) {
            return false;
        }
        run_.type("fg\r");
        return true;
    }

    // The mark of the last whole frame drawn from `from` on, waiting for
    // one; -1 at the deadline.
    int lastFrame(std::size_t from) {
        int marked = -1;
        run_.waitUntil([&] {
            std::size_t latest = 0;
            for (int i = 0; i < static_cast<int>(kOptions.size()); ++i) {
                const std::size_t at = run_.output().rfind("Fruit\n" + optionLines(kOptions, i));
                if (at != std::string::npos && at >= from && at + 1 > latest) {
                    latest = at + 1;
                    marked = i;
                }
            }
            return marked >= 0;
        });
        return marked;
    }

  private:
    static pty::Options options() {
        pty::Options options;
        options.stderrToTerminal = true;  // where bash writes its prompt
        options.environment = {{"PS1", kPrompt}, {"HISTFILE", "/dev/null"}};
        return options;
    }

    pty::Session run_;
};

// Many runs in one shell, each a burst of Downs and a Ctrl-Z typed a
// moment after it, from no wait to half a millisecond: bash must say that
// the job stopped in each one.
TEST(ShellStops, CtrlZAfterABurstOfKeysStopsAtOnceEveryTime) {
    Shell shell;
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> downs(1, 4);
    std::uniform_int_distribution<int> pause(0, 200);
    for (int round = 1; round <= 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pty::Session& run = shell.run();
        ASSERT_TRUE(shell.startPickone()) << run.describe();
        // The burst wakes it from its wait, so that the Ctrl-Z lands while
        // it reads the keys.
        ASSERT_TRUE(run.waitUntil([&] { return pty::waitingForAKey(shell.pickone()); }))
            << run.describe();
        std::string burst;
        for (int i = downs(random); i > 0; --i) {
            burst += kDown;
        }
        const std::size_t typedAt = run.output().size();
        run.type(burst);
        // A sleep this short would oversleep: the moment is waited for.
        const auto typeAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(pause(random));
        while (std::chrono::steady_clock::now() < typeAt) {
        }
        run.type(kCtrlZ);
        ASSERT_TRUE(shell.bringBack(typedAt)) << "the stop was not obeyed\n" << run.describe();
        const std::size_t fgAt = run.output().size();
        const int marked = shell.lastFrame(fgAt);
        ASSERT_GE(marked, 0) << "no whole menu after fg\n" << run.describe();
        run.type(kEnter);
        const std::string chosen = kOptions[static_cast<std::size_t>(marked)] + "\r\n";
        ASSERT_TRUE(run.waitFor(chosen, fgAt)) << run.describe();
        ASSERT_TRUE(run.waitFor(kPrompt, run.output().find(chosen, fgAt))) << run.describe();
    }
}

TEST(ShellStops, SigstopThenFgTakesTheTerminalAgain) {
    Shell shell;
    pty::Session& run = shell.run();
    ASSERT_TRUE(shell.startPickone()) << run.describe();
    const pid_t pickone = shell.pickone();
    ASSERT_GT(pickone, 0) << run.describe();
    const std::size_t stoppedAt = run.output().size();
    kill(pickone, SIGSTOP);
    ASSERT_TRUE(shell.bringBack(stoppedAt)) << run.describe();
    const std::size_t fgAt = run.output().size();
    ASSERT_GE(shell.lastFrame(fgAt), 0) << "no whole menu after fg\n" << run.describe();
    run.type(kDown);
    ASSERT_TRUE(run.waitFor(kMarked + "banana", fgAt)) << "the key waits for a line\n"
                                                       << run.describe();
    run.type(kEnter);
    ASSERT_TRUE(run.waitFor("banana\r\n", fgAt)) << run.describe();
    EXPECT_TRUE(run.waitFor(kPrompt, run.output().find("banana\r\n", fgAt))) << run.describe();
}

}  // namespace

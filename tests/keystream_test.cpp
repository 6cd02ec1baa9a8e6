// Random key streams against a model of the key table written here: for
// any mix of arrows in both forms, lone Esc presses, ordinary keys, longer
// sequences and odd bytes, the program draws as many frames and makes the
// same choice as the model, and a stream that ends before Enter ends the
// run without a choice.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expected.h"
#include "pty_session.h"
#include "subject.h"
#include "terminfo.h"

namespace {

const std::string kBinary = subject::binary();
const std::string kTitle = "Keys";

constexpr unsigned kSeed = 20261222;
constexpr int kStreams = 320;
constexpr int kParts = 8;  // run as separate tests, so that ctest can spread them

struct Outcome {
    bool chosen = false;  // Enter was read; otherwise the bytes ran out
    int selected = 0;
    int frames = 0;  // one per pass, the pass whose read fails included
};

// The key table: ESC, one byte never looked at, then a byte that moves on
// 'A' or 'B'; Enter (CR, read as LF) ends; any other byte only redraws. The
// index wraps from the first option to the last and from the last to the
// first.
Outcome model(const std::string& bytes, int count) {
    Outcome outcome;
    std::size_t at = 0;
    const auto next = [&](int& key) {
        if (at == bytes.size()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        key = byte == '\r' ? '\n' : byte;
        return true;
    };
    for (;;) {
        ++outcome.frames;
        int key = 0;
        if (!next(key)) {
            return outcome;
        }
        if (key == 27) {
            int ignored = 0;
            if (!next(ignored) || !next(key)) {
                return outcome;
            }
            outcome.selected += key == 'A' ? -1 : key == 'B' ? 1 : 0;
        }
        if (outcome.selected < 0) {
            outcome.selected = count - 1;
        } else if (outcome.selected >= count) {
            outcome.selected = 0;
        }
        if (key == '\n') {
            outcome.chosen = true;
            return outcome;
        }
    }
}

struct Stream {
    int options;
    std::string keys;   // without the Enter that ends it
    std::string enter;  // one or more CRs: an ESC may swallow the first
};

std::vector<Stream> streams() {
    const std::vector<std::string> sequences = {expected::kUp,
                                                expected::kDown,
                                                expected::kUpApplication,
                                                expected::kDownApplication,
                                                "\033",
                                                "[",
                                                "~",
                                                expected::kPageUp,
                                                expected::kPageDown,
                                                "\xff"};
    const std::string letters = "abcxyzABCDOQZ", digits = "0123456789";
    std::mt19937 random(kSeed);
    const auto pick = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    std::vector<Stream> all;
    for (int i = 0; i < kStreams; ++i) {
        Stream s;
        s.options = 1 + static_cast<int>(pick(5));
        const std::size_t keys = pick(25);
        for (std::size_t k = 0; k < keys; ++k) {
            const std::size_t kind = pick(4);
            if (kind == 0) {
                s.keys += letters[pick(letters.size())];
            } else if (kind == 1) {
                s.keys += digits[pick(digits.size())];
            } else {
                s.keys += sequences[pick(sequences.size())];
            }
        }
        do {
            s.enter += '\r';
        } while (!model(s.keys + s.enter, s.options).chosen);
        all.push_back(s);
    }
    return all;
}

std::vector<std::string> command(int options) {
    std::vector<std::string> args = {kBinary, kTitle};
    for (int i = 1; i <= options; ++i) {
        args.push_back("choice " + std::to_string(i));
    }
    return args;
}

int frames(const std::string& out) {
    int n = 0;
    for (auto at = out.find(kTitle + "\n"); at != std::string::npos;
         at = out.find(kTitle + "\n", at + 1)) {
        ++n;
    }
    return n;
}

class KeystreamRandom : public testing::TestWithParam<int> {};

TEST_P(KeystreamRandom, MatchTheModel) {
    const std::vector<Stream> all = streams();
    for (int i = GetParam(); i < kStreams; i += kParts) {
        const Stream& s = all[static_cast<std::size_t>(i)];
        SCOPED_TRACE("stream " + std::to_string(i) + " of seed " + std::to_string(kSeed) + ", " +
                     std::to_string(s.options) + " options: \"" + pty::escape(s.keys + s.enter) +
                     "\"");
        const std::string last = "choice " + std::to_string(s.options) + expected::kLineEnd;

        // Typed on the terminal, Enter included.
        const Outcome typed = model(s.keys + s.enter, s.options);
        {
            pty::Session run(command(s.options));
            ASSERT_TRUE(run.waitFor(last)) << run.describe();
            run.type(s.keys + s.enter);
            const pty::Ending end = run.finish();
            EXPECT_TRUE(pty::exitedWith(end, 0)) << run.describe();
            EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"),
                      "choice " + std::to_string(typed.selected + 1) + "\r\n")
                << run.describe();
            EXPECT_EQ(frames(run.output()), typed.frames) << run.describe();
        }

        // Fed from a pipe without the Enter, with no controlling terminal to
        // read instead: the key read fails at its end.
        const Outcome fed = model(s.keys, s.options);
        ASSERT_FALSE(fed.chosen);
        {
            pty::Options options;
            options.input = s.keys;
            options.controllingTerminal = false;
            pty::Session run(command(s.options), options);
            const pty::Ending end = run.finish();
            EXPECT_TRUE(pty::exitedWith(end, 1)) << run.describe();
            EXPECT_EQ(terminfo::afterEnd(run.output(), "xterm"), "") << run.describe();
            EXPECT_EQ(frames(run.output()), fed.frames) << run.describe();
            EXPECT_EQ(run.errors(), expected::kInputEnded) << run.describe();
        }
        if (HasFailure()) {
            return;  // one stream's report is enough
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, KeystreamRandom, testing::Range(0, kParts));

}  // namespace

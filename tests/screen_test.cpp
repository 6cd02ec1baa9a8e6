// What a person sees in a real terminal emulator (tmux) while using the menu:
// the menu from the very start, the marked line moving, and the user's own
// screen intact afterwards, with the choice right below the command.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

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

// A named pipe that the test holds open, as the writing end of a command
// that is slow to finish: what is written reaches pickone at once, and its
// input ends only once the test closes it.
class HeldFifo {
  public:
    HeldFifo() {
        char dir[] = "/tmp/pickone-fifo-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = dir;
        path_ = dir_ + "/options";
        // Opened for reading too, so that neither this open nor the shell's
        // waits for the other end.
        if (mkfifo(path_.c_str(), 0600) != 0 ||
            (fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC)) < 0) {
            throw std::runtime_error("cannot make the named pipe " + path_);
        }
    }
    ~HeldFifo() {
        close();
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    const std::string& path() const { return path_; }
    void write(const std::string& bytes) {
        if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write into " + path_);
        }
    }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    std::string dir_, path_;
    int fd_ = -1;
};

// A Down and an Enter typed while the options are still coming, the
// reading line up in reverse video: nothing echoed, while the reading goes
// on or on the screen the shell gets back, and the two keys make the choice
// once the input ends; the same where Ctrl-C ends the run first. (An echoed
// Enter would move the cursor on, and leave the line above it with the
// echoed Down; a Ctrl-C typed with them would flush the echo before it is
// seen, so it is typed once the line has been drawn again.)
struct TypedWhileReadingCase {
    const char* name;
    bool interrupted;                // by Ctrl-C; else the input ends
    std::vector<std::string> after;  // the screen's rows after the command's own
};

void PrintTo(const TypedWhileReadingCase& c, std::ostream* os) { *os << c.name; }

class ScreenTypedWhileReading : public testing::TestWithParam<TypedWhileReadingCase> {
  protected:
    void SetUp() override {
        if (ptyio::findOnPath("tmux").empty()) {
            GTEST_SKIP() << "tmux not found on PATH (Debian: tmux)";
        }
    }
};

TEST_P(ScreenTypedWhileReading, AreNotEchoed) {
    const TypedWhileReadingCase& c = GetParam();
    const SubjectOnPath onPath;
    HeldFifo fifo;
    tmux::Session term;
    fifo.write("apple\nbanana\ncherry\n");
    const std::string command = "pickone Fruit < " + fifo.path();
    term.sendLiteral(command);
    term.send({"Enter"});
    const std::string line = "reading the options\xE2\x80\xA6 3 lines";
    ASSERT_TRUE(term.waitForRow(line)) << tmux::show(term.screen());
    const tmux::Screen styled = term.styledScreen();
    EXPECT_TRUE(std::any_of(styled.begin(), styled.end(), [&](const std::string& row) {
        return row.find("\033[7m" + line) != std::string::npos;
    })) << tmux::show(styled);
    term.send({"Down", "Enter"});
    fifo.write("date\n");
    ASSERT_TRUE(term.waitForRow("reading the options\xE2\x80\xA6 4 lines"))
        << tmux::show(term.screen());
    const tmux::Screen reading = term.screen();
    EXPECT_FALSE(std::any_of(reading.begin(), reading.end(), [](const std::string& row) {
        return row.find("^[") != std::string::npos;
    })) << tmux::show(reading);
    if (c.interrupted) {
        term.send({"C-c"});
    } else {
        fifo.close();
    }
    tmux::Screen after = {"$ " + command};
    after.insert(after.end(), c.after.begin(), c.after.end());
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == after; }))
        << "expected:\n"
        << tmux::show(after) << "got:\n"
        << tmux::show(term.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenTypedWhileReading,
    // The shell starts a new line after a run that Ctrl-C ended.
    testing::Values(TypedWhileReadingCase{"downAndEnter", false, {"banana", "$"}},
                    TypedWhileReadingCase{"downEnterThenCtrlC", true, {"", "$"}}),
    [](const testing::TestParamInfo<TypedWhileReadingCase>& row) { return row.param.name; });

// Options from outside that would forge a line, retitle the window, clear
// the screen, break a row or colour the text: each is shown on a row of its
// own, inert, the escape's form in reverse video; the choice is the very
// bytes given.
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
                                "  line^Jfeed",   "  ^[[31mred^[[0m"};
    ASSERT_TRUE(term.waitUntil([&](const tmux::Screen& s) { return s == shown; }))
        << "expected:\n"
        << tmux::show(shown) << "got:\n"
        << tmux::show(term.screen());
    const tmux::Screen styled = term.styledScreen();
    ASSERT_EQ(styled.size(), shown.size()) << tmux::show(styled);
    EXPECT_NE(styled.back().find("\033[7m^["), std::string::npos) << ptyio::escape(styled.back());
    EXPECT_EQ(styled.back().find("\033[31m"), std::string::npos) << ptyio::escape(styled.back());
    EXPECT_EQ(term.title(), before);
    term.send({"Enter"});
    ASSERT_TRUE(term.waitForRow("same bytes")) << tmux::show(term.screen());
    EXPECT_EQ(term.title(), before);
}

// --- Look-alikes ----------------------------------------------------------
//
// What a person sees on a row: each character with the rendition it is drawn
// in, read from tmux's screen with its escape sequences. A concealed
// character is a blank, and so is each cell of a character drawn blank; the
// characters that a terminal draws as nothing (tmux keeps them in the cell
// before, or drops them) are not seen at all; a letter and an accent look
// as the accented letter does; blanks that show nothing at the end of a row
// are not seen either.

struct Rendition {
    std::set<int> attributes;  // SGR 1 to 9: bold, ..., reverse, conceal, crossed out
    std::string foreground, background;
    std::string look() const {
        std::string text;
        for (const int attribute : attributes) {
            text += std::to_string(attribute) + ",";
        }
        return text + "fg" + foreground + ",bg" + background;
    }
};

struct Cell {
    std::string glyph;
    Rendition rendition;
    bool operator==(const Cell& other) const {
        return glyph == other.glyph && rendition.look() == other.rendition.look();
    }
};
using SeenRow = std::vector<Cell>;

// Applies one SGR sequence's parameters, such as "0;1" or "38;5;21".
void applySgr(Rendition& rendition, const std::string& parameters) {
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = parameters.find_first_of(";:", start);
        const std::string value = parameters.substr(start, end - start);
        values.push_back(value.empty() ? 0 : std::stoi(value));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int value = values[i];
        // A colour by index (5;n) or by its red, green and blue (2;r;g;b).
        const auto extended = [&] {
            const std::size_t length = i + 1 < values.size() && values[i + 1] == 5 ? 2 : 4;
            std::string colour;
            for (std::size_t j = i + 1; j <= i + length && j < values.size(); ++j) {
                colour += ":" + std::to_string(values[j]);
            }
            i += length;
            return colour;
        };
        if (value == 0) {
            rendition = Rendition{};
        } else if (value >= 1 && value <= 9) {
            rendition.attributes.insert(value);
        } else if (value == 22) {
            rendition.attributes.erase(1);
            rendition.attributes.erase(2);
        } else if (value >= 23 && value <= 29) {
            rendition.attributes.erase(value - 20);
        } else if ((value >= 30 && value <= 37) || (value >= 90 && value <= 97)) {
            rendition.foreground = std::to_string(value);
        } else if (value == 39) {
            rendition.foreground.clear();
        } else if ((value >= 40 && value <= 47) || (value >= 100 && value <= 107)) {
            rendition.background = std::to_string(value);
        } else if (value == 49) {
            rendition.background.clear();
        } else if (value == 38) {
            rendition.foreground = extended();
        } else if (value == 48) {
            rendition.background = extended();
        } else if (value == 58) {
            extended();  // the underline's colour
        }
    }
}

bool drawsNothing(char32_t point) {
    return point == 0x200B || point == 0x200E || point == 0x200F || point == 0x061C ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2060 && point <= 0x2065) ||
           (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF ||
           (point >= 0xE0000 && point <= 0xE007F) || point == 0x200C || point == 0x200D ||
           point == 0x2028 || point == 0x180E || point == 0xFE0F;
}

// The blank cells a character is drawn as, in tmux: 0 for one that is not
// blank.
int blankCells(char32_t point) {
    switch (point) {
        case 0xA0:    // no-break space
        case 0x2800:  // Braille pattern blank
            return 1;
        case 0x3000:  // ideographic space
        case 0x3164:  // Hangul filler
            return 2;
        default: return 0;
    }
}

// A character and its decomposition, which a font draws alike.
const std::pair<std::string, std::string> kDrawnAlike[] = {{"e\xcc\x81", "\xc3\xa9"}};

std::string composedAsDrawn(std::string text) {
    for (const auto& [decomposed, composed] : kDrawnAlike) {
        for (std::size_t at = text.find(decomposed); at != std::string::npos;
             at = text.find(decomposed, at + composed.size())) {
            text.replace(at, decomposed.size(), composed);
        }
    }
    return text;
}

std::vector<SeenRow> seen(const tmux::Screen& styled) {
    std::vector<SeenRow> rows;
    Rendition rendition;  // capture-pane carries it from row to row
    for (const std::string& captured : styled) {
        const std::string text = composedAsDrawn(captured);
        SeenRow row;
        for (std::size_t at = 0; at < text.size();) {
            if (text.compare(at, 2, "\033[") == 0) {
                const std::size_t end = text.find_first_not_of("0123456789;:", at + 2);
                if (end != std::string::npos && text[end] == 'm') {
                    applySgr(rendition, text.substr(at + 2, end - at - 2));
                }
                at = end == std::string::npos ? text.size() : end + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(text[at]);
            const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const std::string glyph = text.substr(at, length);
            char32_t point = length == 1 ? lead : lead & (0x7FU >> length);
            for (std::size_t i = 1; i < glyph.size(); ++i) {
                point = point << 6U | (static_cast<unsigned char>(glyph[i]) & 0x3FU);
            }
            at += length;
            if (drawsNothing(point)) {
                continue;
            }
            Rendition drawn = rendition;
            if (drawn.attributes.erase(8) != 0) {
                row.push_back({" ", Rendition{{}, "", drawn.background}});
            } else if (blankCells(point) != 0) {
                row.insert(row.end(), static_cast<std::size_t>(blankCells(point)), {" ", drawn});
            } else {
                row.push_back({glyph, drawn});
            }
        }
        const Cell blank{" ", Rendition{}};
        while (!row.empty() && row.back() == blank) {
            row.pop_back();
        }
        rows.push_back(row);
    }
    return rows;
}

std::string show(const SeenRow& row) {
    std::string text;
    std::string look = Rendition{}.look();
    for (const Cell& cell : row) {
        if (cell.rendition.look() != look) {
            look = cell.rendition.look();
            text += "{" + look + "}";
        }
        text += cell.glyph;
    }
    return ptyio::escape(text);
}

SeenRow pastIndent(const SeenRow& row, std::size_t columns) {
    return SeenRow(row.begin() + static_cast<std::ptrdiff_t>(std::min(columns, row.size())),
                   row.end());
}

// The bytes as a shell argument, each but letters and digits in octal.
std::string argument(const std::string& bytes) {
    std::string text = "\"$(printf '";
    for (const char c : bytes) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            text += c;
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            text += octal;
        }
    }
    return text + "')\"";
}

std::string hex(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        text += digits;
    }
    return text;
}

// The menu "Pick" with `options` and a last option "end", run with its
// choice piped to od. Returns each frame the keys lead to, whole: the rows
// are written in order, so a frame is whole once its last row is.
class LookAlikeMenu {
  public:
    // `rows` is how many rows the options take, one each unless one wraps.
    LookAlikeMenu(tmux::Session& term, const std::string& title,
                  const std::vector<std::string>& options, std::size_t rows = 0)
        : term_(term) {
        std::string command = "pickone " + argument(title);
        for (const std::string& option : options) {
            command += " " + argument(option);
        }
        term_.sendLiteral(command + " end | od -An -v -tx1 | tr -d ' \\n'; echo");
        term_.send({"Enter"});
        last_ = 1 + static_cast<int>(rows == 0 ? options.size() : rows);
    }

    // Waits until the row of "end" is `endRow`, then reads the screen.
    std::optional<std::vector<SeenRow>> frame(const std::string& endRow) {
        const auto whole = [&](const tmux::Screen& s) {
            return static_cast<int>(s.size()) > last_ &&
                   s[static_cast<std::size_t>(last_)] == endRow;
        };
        if (!term_.waitUntil(whole)) {
            return std::nullopt;
        }
        return seen(term_.styledScreen());
    }

  private:
    tmux::Session& term_;
    int last_;
};

struct LookAlikeCase {
    const char* name;
    std::string first, second;
    std::size_t firstRows = 1;  // the rows the first option takes in a window of 120 columns
};

void PrintTo(const LookAlikeCase& c, std::ostream* os) { *os << c.name; }

class ScreenLookAlike : public testing::TestWithParam<LookAlikeCase> {
  protected:
    void SetUp() override {
        if (ptyio::findOnPath("tmux").empty()) {
            GTEST_SKIP() << "tmux not found on PATH (Debian: tmux)";
        }
    }
};

// The rows from `first` on, `count` of them, as one.
SeenRow joined(const std::vector<SeenRow>& frame, std::size_t first, std::size_t count) {
    SeenRow row;
    for (std::size_t i = first; i < first + count && i < frame.size(); ++i) {
        row.insert(row.end(), frame[i].begin(), frame[i].end());
    }
    return row;
}

const Cell kPointerCell{expected::kPointer, Rendition{{1}, "34", ""}};

// Whether no row of `frame` but `marked` starts with the mark's glyph, in
// any rendition.
testing::AssertionResult onlyMarkedRowStartsWithTheMark(const std::vector<SeenRow>& frame,
                                                        std::size_t marked) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i != marked && !frame[i].empty() && frame[i].front().glyph == expected::kPointer) {
            return testing::AssertionFailure()
                   << "row " << i << " starts with the mark: " << show(frame[i]);
        }
    }
    return testing::AssertionSuccess();
}

// Two options that differ in their bytes differ on the screen, marked or
// not; neither passes for a marked line when it is not marked, and no row
// but the marked one starts with the mark, however the options wrap; the
// marked line is bold blue throughout; and the second, chosen, is its own
// bytes.
TEST_P(ScreenLookAlike, TwoOptionsNeverLookTheSame) {
    const LookAlikeCase& c = GetParam();
    const SubjectOnPath onPath;
    tmux::Session term(120, 8);
    LookAlikeMenu pick(term, "Pick", {c.first, c.second}, c.firstRows + 1);
    const std::size_t second = 1 + c.firstRows, end = second + 1;
    const auto firstMarkedFrame = pick.frame("  end");
    ASSERT_TRUE(firstMarkedFrame) << tmux::show(term.screen());
    term.send({"Up"});  // to "end", so that neither is marked
    const auto neitherMarkedFrame = pick.frame(expected::kPointer + " end");
    ASSERT_TRUE(neitherMarkedFrame) << tmux::show(term.screen());
    term.send({"Up"});
    const auto secondMarkedFrame = pick.frame("  end");
    ASSERT_TRUE(secondMarkedFrame) << tmux::show(term.screen());
    const SeenRow firstMarked = joined(*firstMarkedFrame, 1, c.firstRows);
    const SeenRow firstPlain = joined(*neitherMarkedFrame, 1, c.firstRows);
    const SeenRow& secondPlain = (*neitherMarkedFrame)[second];
    const SeenRow& secondMarked = (*secondMarkedFrame)[second];
    EXPECT_TRUE(onlyMarkedRowStartsWithTheMark(*firstMarkedFrame, 1));
    EXPECT_TRUE(onlyMarkedRowStartsWithTheMark(*neitherMarkedFrame, end));
    EXPECT_TRUE(onlyMarkedRowStartsWithTheMark(*secondMarkedFrame, second));

    EXPECT_FALSE(firstPlain == secondPlain) << show(firstPlain);
    EXPECT_FALSE(firstMarked == secondMarked) << show(firstMarked);
    // Past the indent of a line not marked, nothing looks like the mark.
    EXPECT_FALSE(pastIndent(secondPlain, 2) == firstMarked) << show(firstMarked);
    EXPECT_FALSE(pastIndent(firstPlain, 2) == secondMarked) << show(secondMarked);
    for (const SeenRow& row : {firstMarked, secondMarked}) {
        ASSERT_FALSE(row.empty());
        EXPECT_TRUE(row.front() == kPointerCell) << show(row);
        for (const Cell& cell : row) {
            EXPECT_TRUE(cell.rendition.attributes.count(1) == 1 &&
                        cell.rendition.foreground == "34")
                << show(row);
        }
    }

    term.send({"Enter"});
    EXPECT_TRUE(term.waitForRow(hex(c.second + "\n"))) << tmux::show(term.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ScreenLookAlike,
    testing::Values(LookAlikeCase{"resetBefore", "red.txt", "\033[0mred.txt"},
                    LookAlikeCase{"concealedTail", "keep", "keep\033[8m and delete everything"},
                    LookAlikeCase{"forgedMark", "fake", "\033[1;34m\xe2\x9d\xaf fake"},
                    LookAlikeCase{"resetInside", "xy", "x\033[0my"},
                    LookAlikeCase{"twoInvalidBytes", "x\xffy", "x\xfey"},
                    LookAlikeCase{"rawCsiByte", "x\xffy", "x\x9by"},
                    LookAlikeCase{"rawAndUtf8Csi", "\xc2\x9b", "\x9b"},
                    LookAlikeCase{"rawCsiByteAndItsFormTyped", "M-^[", "\x9b"},
                    LookAlikeCase{"zeroWidthSpace", "xy", "x\xe2\x80\x8by"},
                    LookAlikeCase{"wordJoiner", "xy", "x\xe2\x81\xa0y"},
                    LookAlikeCase{"byteOrderMark", "xy", "x\xef\xbb\xbfy"},
                    LookAlikeCase{"rightToLeftOverride", "xy", "x\xe2\x80\xaey"},
                    LookAlikeCase{"isolate", "xy", "x\xe2\x81\xa6y"},
                    LookAlikeCase{"leftToRightMark", "xy", "x\xe2\x80\x8ey"},
                    LookAlikeCase{"arabicLetterMark", "xy", "x\xd8\x9cy"},
                    LookAlikeCase{"tag", "xy", "x\xf3\xa0\x81\x81y"},
                    LookAlikeCase{"escapeTypedAsCarets", "^[[2J", "\033[2J"},
                    LookAlikeCase{"carriageReturn", "x^M", "x\r"},
                    LookAlikeCase{"tab", "x^I", "x\t"},
                    LookAlikeCase{"escapeAtTheEnd", "x^[", "x\033"},
                    // Invisible characters outside the format characters.
                    LookAlikeCase{"lineSeparator", "xy", "x\xe2\x80\xa8y"},
                    LookAlikeCase{"unassignedIgnorable", "xy", "x\xe2\x81\xa5y"},
                    LookAlikeCase{"mongolianVowelSeparator", "xy", "x\xe1\xa0\x8ey"},
                    // Blanks that pass for spaces.
                    LookAlikeCase{"noBreakSpace", "x y", "x\xc2\xa0y"},
                    LookAlikeCase{"ideographicSpace", "x  y", "x\xe3\x80\x80y"},
                    LookAlikeCase{"braillePatternBlank", "x y", "x\xe2\xa0\x80y"},
                    LookAlikeCase{"hangulFiller", "x  y", "x\xe3\x85\xa4y"},
                    // A joiner and a selector where nothing joins.
                    LookAlikeCase{"joinerBetweenLetters", "xy", "x\xe2\x80\x8dy"},
                    LookAlikeCase{"emojiSelectorAfterALetter", "xy", "x\xef\xb8\x8fy"},
                    LookAlikeCase{"trailingSpace", "apple", "apple "},
                    // The mark's glyph carried to the start of a row by wrapping.
                    LookAlikeCase{"wrappedMark",
                                  "apple" + std::string(113, ' ') + expected::kPointer + " banana",
                                  "banana", 2},
                    // café composed, and decomposed, as a Mac names a file.
                    LookAlikeCase{"canonicalTwins", "caf\xc3\xa9", "cafe\xcc\x81"}),
    [](const testing::TestParamInfo<LookAlikeCase>& row) { return row.param.name; });

// Real text that joins, selects or composes, drawn as it is, marked or not,
// with no form in reverse video: its joiners, selectors and marks are what
// it looks like. The first option of each case is unused.
class ScreenAsItIs : public ScreenLookAlike {};

TEST_P(ScreenAsItIs, RealTextIsDrawnAsItIs) {
    const LookAlikeCase& c = GetParam();
    const SubjectOnPath onPath;
    tmux::Session term(120, 8);
    LookAlikeMenu pick(term, "Pick", {c.first, c.second});
    ASSERT_TRUE(pick.frame("  end")) << tmux::show(term.screen());
    const auto asItIs = [&](const std::string& start) {
        return
            [&, start](const tmux::Screen& s) { return s.size() > 2 && s[2] == start + c.second; };
    };
    EXPECT_TRUE(term.waitUntil(asItIs("  "))) << tmux::show(term.screen());
    term.send({"Down"});
    EXPECT_TRUE(term.waitUntil(asItIs(expected::kPointer + " "))) << tmux::show(term.screen());
    const tmux::Screen styled = term.styledScreen();
    ASSERT_GT(styled.size(), 2U) << tmux::show(styled);
    EXPECT_EQ(styled[2].find(expected::kFormStart), std::string::npos) << ptyio::escape(styled[2]);
    term.send({"Enter"});
    EXPECT_TRUE(term.waitForRow(hex(c.second + "\n"))) << tmux::show(term.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScreenAsItIs,
    testing::Values(
        // Man, woman and girl joined into a family.
        LookAlikeCase{"emojiFamily", "x",
                      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
        // KA, the virama, a zero width joiner and SSA: a half form of KA.
        LookAlikeCase{"devanagariConjunct", "x",
                      "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7"},
        LookAlikeCase{"heartWithEmojiSelector", "x", "\xe2\x9d\xa4\xef\xb8\x8f"},
        LookAlikeCase{"decomposedNameAlone", "x", "cafe\xcc\x81"},
        // A folder icon of Nerd Fonts, from private use.
        LookAlikeCase{"nerdFontIcon", "x", "\xef\x84\x95 src"}),
    [](const testing::TestParamInfo<LookAlikeCase>& row) { return row.param.name; });

// A rendition in the title ends with the title's line: the options look as
// they do under a plain title.
TEST_F(ScreenTmux, TitleRenditionStaysOnItsLine) {
    const SubjectOnPath onPath;
    const auto options = [&](const std::string& title) {
        tmux::Session term(120, 8);
        LookAlikeMenu pick(term, title, {"apple"});
        const auto frame = pick.frame("  end");
        EXPECT_TRUE(frame) << tmux::show(term.screen());
        return frame ? std::vector<SeenRow>(frame->begin() + 1, frame->end())
                     : std::vector<SeenRow>{};
    };
    const std::vector<SeenRow> plain = options("Pick");
    ASSERT_EQ(plain.size(), 2U);
    for (const char* title : {"Pick\033[8m", "Pick\033[7m\033[1;31m", "Pick\033[0;4;45m"}) {
        SCOPED_TRACE(ptyio::escape(title));
        const std::vector<SeenRow> under = options(title);
        ASSERT_EQ(under.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_TRUE(under[i] == plain[i]) << show(under[i]) << " for " << show(plain[i]);
        }
    }
}

}  // namespace

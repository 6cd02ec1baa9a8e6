// pickone: shows a title and options as a menu, lets the user move the
// highlight with the arrow keys and prints the option chosen with Enter.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "menu.h"
#include "terminal.h"

namespace {

// Keys as the loop sees them: keypad translation stays off, so an arrow key
// arrives as ESC, '[' (or 'O' in application mode) and a final letter.
constexpr signed char kEscape = 27;
constexpr signed char kEnter = '\n';  // curses turns the terminal's CR into LF
constexpr signed char kUp = 'A';
constexpr signed char kDown = 'B';

constexpr const char* kCursorHome = "\033[H";

constexpr const char* kInputEnded = "pickone: input ended before a choice was made";
constexpr const char* kNotOurs =
    "pickone: cannot read the keys: the terminal belongs to another job";
constexpr const char* kNoKeys = "pickone: cannot read the keys: there is no terminal";

constexpr const char* kUsage =
    "Usage: pickone TITLE OPTION...\n"
    "       COMMAND | pickone TITLE\n"
    "Show TITLE and the options as a menu on the terminal, and print the one\n"
    "chosen on standard output. Given the title alone, pickone takes the\n"
    "options from standard input, one a line, when that is not a terminal.\n"
    "\n"
    "Keys:\n"
    "  Up, Down  mark the option above or below, wrapping at either end\n"
    "  Enter     print the marked option and end\n"
    "  Ctrl-C    end without a choice (status 1)\n"
    "  Ctrl-\\    end without a choice (status 131)\n"
    "  Ctrl-Z    stop; fg brings the menu back\n"
    "\n"
    "Exit status:\n"
    "  0       the choice was printed\n"
    "  1       no choice was made, or it could not be printed\n"
    "  255     nothing to do: no title, or no options\n"
    "  128+N   ended by signal N\n"
    "\n"
    "Examples:\n"
    "  git branch --format='%(refname:short)' | pickone Branch\n"
    "  find . -name '*.log' -print0 | xargs -0r pickone \"Which log?\"\n"
    "  mapfile -t items < list.txt; pickone Pick \"${items[@]}\" </dev/null\n"
    "File names may hold a line feed: give them as arguments, as find and\n"
    "xargs -0 do, rather than as lines.\n"
    "\n"
    "pickone --help shows this, pickone --version the version.\n"
    "The manual page, man pickone, has the full detail.\n";

constexpr int kNothingToDo = -1;  // exit status 255
constexpr int kNoChoice = 1;

void drawFrame(const std::string& title, const std::vector<std::string>& options, int selected) {
    readyForFrame();
    if (!title.empty()) {
        std::cout << title << std::endl;
    }
    printOptions(options, selected);
    std::printf("%s", kCursorHome);
}

// Reads one command from the keys into `last`: a key's low byte, or an
// arrow's final byte, which `sequence` then says. A resize read as a key
// keeps only its low byte, which matches none of the keys and only redraws.
KeyRead readCommand(signed char& last, bool& sequence, const std::function<void()>& redraw) {
    for (;;) {
        int key = 0;
        KeyRead read = readKey(key, redraw);
        sequence = read == KeyRead::key && static_cast<signed char>(key) == kEscape;
        if (sequence) {
            read = readKey(key, redraw);  // the second byte is not looked at
            if (read == KeyRead::key) {
                read = readKey(key, redraw);
            }
        }
        // After a stop the frame is back, and the stop has dropped what
        // was typed before it: the rest of a sequence begun is gone, and
        // the next key starts a command of its own.
        if (read != KeyRead::resumed) {
            last = static_cast<signed char>(key);
            return read;
        }
    }
}

// Neither the machine nor curses describes the terminal TERM names: which
// one that is, and the two ways out. A portable build names the terminals
// it describes itself.
void sayUnknownTerminal() {
#ifdef PICKONE_CARRIED_TERMINALS
    constexpr const char* kKnown = "one that pickone carries (" PICKONE_CARRIED_TERMINALS ")";
#else
    constexpr const char* kKnown = "one that the machine describes (toe -a lists them)";
#endif
    const char* const term = std::getenv("TERM");
    std::cerr << "pickone: no description of the terminal "
              << (term == nullptr || *term == '\0' ? "\"unknown\" (TERM is unset or empty)"
                                                   : "TERM=" + shown(term))
              << "; set TERM to " << kKnown
              << ", or install the machine's terminal descriptions (Debian: ncurses-base, "
                 "ncurses-term)"
              << std::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Alone, these words ask about pickone; with options they are titles.
    const std::string_view word = argc == 2 ? argv[1] : "";
    if (word == "--help" || word == "-h") {
        std::cout << kUsage << std::flush;
        return 0;
    }
    if (word == "--version") {
        std::cout << "pickone " << PICKONE_VERSION << std::endl;
        return 0;
    }

    // The options as given, which the choice is written from byte for
    // byte: the arguments after the title, or else the lines of standard
    // input, all of it read before anything is drawn, when it is not a
    // terminal. `piped` holds the bytes those lines are views of.
    std::string piped;
    std::vector<std::string_view> given;
    const bool fromInput = argc == 2 && holdsLines(STDIN_FILENO);
    if (argc > 2) {
        given.assign(argv + 2, argv + argc);
    } else if (fromInput) {
        if (const int failure = readAll(STDIN_FILENO, piped)) {
            std::cerr << "pickone: cannot read the options: " << std::strerror(failure)
                      << std::endl;
            return kNoChoice;
        }
        given = splitLines(piped);
    }

    // Without a title and at least one option there is nothing to choose.
    if (argc < 2 || given.empty()) {
        std::cout << "Nothing to do" << std::endl;
        return kNothingToDo;
    }
    // The keys cannot come from the input that held the options.
    const Input stdinWas = fromInput ? Input::heldTheOptions : Input::mayHoldKeys;
    if (fromInput && !keysFromTerminal(stdinWas)) {
        std::cerr << kNoKeys << std::endl;
        return kNoChoice;
    }

    // The options as the menu shows them: text from outside is shown to
    // the terminal, never obeyed by it. Made once, as they never change.
    const std::vector<std::string> options = shownOptions(given);
    const std::string title = shown(argv[1]);
    const int count = static_cast<int>(options.size());
    int selected = 0;

    if (const int failure = beginSession(stdinWas)) {
        if (failure == kUnknownTerminal) {
            sayUnknownTerminal();
        } else if (failure == kTerminalOfAnotherJob) {
            std::cerr << kNotOurs << std::endl;
        } else {
            std::cerr << "pickone: cannot use the terminal: " << std::strerror(failure)
                      << std::endl;
        }
        return kNoChoice;
    }

    const auto redraw = [&] { drawFrame(title, options, selected); };
    signed char last = 0;
    do {
        redraw();

        bool sequence = false;
        const KeyRead read = readCommand(last, sequence, redraw);
        if (read == KeyRead::key && sequence) {
            if (last == kUp) {
                --selected;
            } else if (last == kDown) {
                ++selected;
            }
            // Curses' update point after a sequence, made only when the
            // screen has an update pending (a resize read as its last key
            // leaves it touched, and its clear is made here rather than over
            // the next frame), as readyForFrame() makes it. A deliberate
            // change from a refresh after every sequence: that one writes
            // nothing more, but curses ignores SIGTSTP while it runs, so a
            // Ctrl-Z typed just after an arrow key was lost with the keys
            // after it.
            readyForFrame();
        }
        if (read != KeyRead::key) {
            endSession();
            std::cerr << (read == KeyRead::notOurs ? kNotOurs : kInputEnded) << std::endl;
            return kNoChoice;
        }
        selected = wrap(selected, 0, count);
    } while (last != kEnter);

    endSession();
    // Status 0 only once the whole line has reached standard output.
    const std::string chosen = std::string(given.at(static_cast<std::size_t>(selected))) + '\n';
    if (const int failure = writeAll(STDOUT_FILENO, chosen.data(), chosen.size())) {
        std::cerr << "pickone: cannot write the choice: " << std::strerror(failure) << std::endl;
        return kNoChoice;
    }
    return 0;
}

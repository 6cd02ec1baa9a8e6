#include "messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "menu.h"

namespace {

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

constexpr const char* kNotOurs =
    "pickone: cannot read the keys: the terminal belongs to another job";

void sayUnknownTerminal();
void sayWindowTooLarge(const SessionStart& window);

}  // namespace

void sayUsage() { std::cout << kUsage << std::flush; }

void sayVersion() { std::cout << "pickone " << PICKONE_VERSION << std::endl; }

// A title alone at a prompt, where no options can come from the terminal,
// is likely a command mistyped: where a person sees it, the way to give
// them. With no argument at all, the bare message.
void sayNothingToDo(bool titleAlone) {
    std::cout << "Nothing to do" << std::endl;
    if (titleAlone && isatty(STDIN_FILENO) != 0 && isatty(STDERR_FILENO) != 0) {
        std::cerr << "pickone: no options; give them after the title, or on standard input "
                     "(pickone --help)"
                  << std::endl;
    }
}

void sayCannotRead(int error) {
    std::cerr << "pickone: cannot read the options: " << std::strerror(error) << std::endl;
}

void sayNoKeys() {
    std::cerr << "pickone: cannot read the keys: there is no terminal" << std::endl;
}

void saySessionFailure(const SessionStart& start) {
    switch (start.failure) {
        case SessionStart::Failure::none: break;
        case SessionStart::Failure::unknownTerminal: sayUnknownTerminal(); break;
        case SessionStart::Failure::terminalOfAnotherJob: sayNotOurs(); break;
        case SessionStart::Failure::windowTooLarge: sayWindowTooLarge(start); break;
        case SessionStart::Failure::cannotUse:
            std::cerr << "pickone: cannot use the terminal: " << std::strerror(start.error)
                      << std::endl;
            break;
    }
}

void sayInputEnded() { std::cerr << "pickone: input ended before a choice was made" << std::endl; }

void sayNotOurs() { std::cerr << kNotOurs << std::endl; }

void sayCannotShow() {
    std::cerr << "pickone: cannot show the options: " << std::strerror(ENOMEM) << std::endl;
}

void sayCannotWrite(int error) {
    std::cerr << "pickone: cannot write the choice: " << std::strerror(error) << std::endl;
}

namespace {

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

// The window as curses would take it is more than pickone draws in; LINES
// and COLUMNS, which curses takes over the terminal's own size, are named
// where they are set.
void sayWindowTooLarge(const SessionStart& window) {
    std::cerr << "pickone: cannot draw in a window of " << window.windowRows << " rows and "
              << window.windowColumns << " columns"
              << (std::getenv("LINES") != nullptr || std::getenv("COLUMNS") != nullptr
                      ? " (LINES and COLUMNS count over the terminal's size)"
                      : "")
              << "; at most " << kMostRowsOrColumns << " rows or columns, " << kMostCells
              << " cells in all" << std::endl;
}

}  // namespace

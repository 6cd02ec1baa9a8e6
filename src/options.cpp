#include "options.h"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "lines.h"
#include "menu.h"
#include "messages.h"
#include "reading.h"

namespace {

std::optional<int> gatherGiven(int argc, char* argv[], Gathered& into, ReadingTerminal& reading);

}  // namespace

// Out of memory for the options, the program says so, with nothing drawn.
// The terminal that the reading took is given back before anything is said.
std::optional<int> gatherOptions(int argc, char* argv[], Gathered& into) {
    ReadingTerminal reading;
    try {
        if (const std::optional<int> ended = gatherGiven(argc, argv, into, reading)) {
            return ended;
        }
        into.options = shownOptions(into.given);
        into.title = shown(argv[1]);
    } catch (const std::bad_alloc&) {
        reading.giveBack();
        sayCannotRead(ENOMEM);
        return kNoChoice;
    }
    // The keys cannot come from the input that held the options.
    if (into.stdinWas == Input::heldTheOptions && !keysFromTerminal(into.stdinWas)) {
        reading.giveBack();
        sayNoKeys();
        return kNoChoice;
    }
    return std::nullopt;
}

namespace {

// The options as given: the arguments after the title, or the lines of
// standard input when a title comes alone and standard input is not a
// terminal. Without a title and at least one option there is nothing to
// choose.
std::optional<int> gatherGiven(int argc, char* argv[], Gathered& into, ReadingTerminal& reading) {
    if (argc > 2) {
        into.given.assign(argv + 2, argv + argc);
    } else if (argc == 2 && holdsLines(STDIN_FILENO)) {
        into.stdinWas = Input::heldTheOptions;
        if (const int failure = readAll(STDIN_FILENO, into.piped, reading)) {
            reading.giveBack();
            sayCannotRead(failure);
            return kNoChoice;
        }
        into.given = splitLines(into.piped);
    }
    if (argc < 2 || into.given.empty()) {
        reading.giveBack();
        sayNothingToDo(argc == 2);
        return kNothingToDo;
    }
    return std::nullopt;
}

}  // namespace

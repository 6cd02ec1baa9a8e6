// pickone's terminal session: curses mode in and out, on the terminal
// that draws the menu and gives the keys.
//
// Streams: the session runs on one terminal (streams.h says which one, and
// how it is put on standard output and standard input for the session).
// Keys: keys.h says where they are read, and how readKey() waits.
// Signals: signals.h says what each does from beginSession() until
// endSession() has given the terminal back; one that arrives while either
// is under way waits until it is done.
//
// endSession() puts back what was there: the standard streams, the
// terminal's modes and file flags, the signal mask as at start, and the
// signals' dispositions as signals.h says.
#pragma once

#include "streams.h"

// What beginSession() found, when it could not begin.
struct SessionStart {
    enum class Failure {
        none,
        // A terminal is there but cannot be used: `error` says why (no
        // descriptor left to put it in place, or for curses to read the
        // terminal's description with; one that cannot be opened for
        // reading).
        cannotUse,
        // Curses has no description of the terminal that TERM names (unset
        // or empty: "unknown"), neither the machine's nor one of its own.
        unknownTerminal,
        // The terminal's foreground is another job that lets this one write
        // all the same (SIGTTOU ignored): drawing would land on its screen.
        terminalOfAnotherJob,
        // The window, `windowRows` by `windowColumns` as curses would take its
        // size (LINES and COLUMNS over the terminal's own), is more than curses
        // can hold, or than it can make its screens for without taking
        // seconds and gigabytes.
        windowTooLarge,
    };
    Failure failure = Failure::none;
    int error = 0;
    long windowRows = 0;
    long windowColumns = 0;
};

// The largest window beginSession() draws in.
constexpr long kMostRowsOrColumns = 32767;
constexpr long kMostCells = long{1} << 20;

// Enters curses mode: character at a time, no echo, the cursor hidden, and
// the menu's terminal blocking for the session. Where it fails, nothing is
// drawn and nothing changed. `stdinWas` says whether the keys may come
// from standard input as it is.
[[nodiscard]] SessionStart beginSession(Input stdinWas);

// Readies the terminal for the next frame: curses' own pending update is
// made first (the first one, and the one after a resize, clear the screen,
// and must not wipe the frame), and a failure that a signal left on the
// standard output stream is cleared, so that the frame is drawn whole.
void readyForFrame();

// Leaves curses mode; the last frame's pending bytes reach the menu's
// screen first. Then the standard streams and the signals are the caller's
// again.
void endSession();

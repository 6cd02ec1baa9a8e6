// pickone's terminal session: where the keys come from and the menu goes,
// curses mode in and out, and what signals do while the menu is up.
//
// Streams: the session runs on one terminal, which draws the menu and
// gives the keys (streams.h says which one, and how it is put on standard
// output and standard input for the session). endSession() puts back what
// was there.
//
// Keys: one wait for every key, and no read of one that waits. The keys
// are read through an open of their own of the keys' terminal, which is
// non-blocking, so that curses' read returns at once whatever became of
// the byte its look saw (a typed Ctrl-Z or Ctrl-C flushes the input, and
// another reader may take it); readKey() waits in ppoll, with SIGTSTP,
// SIGWINCH and SIGCONT held everywhere else in it, curses' read included,
// so that a stop or a resize that lands just before the wait ends it
// instead of waiting for the next key, and none lands inside curses.
// Where the terminal cannot be opened again (no name for it, no descriptor
// to spare), the keys are read from standard input, and the terminal's
// NOFLSH is set for the session instead: a typed stop or interrupt then
// leaves the byte for curses' read, and the keys typed ahead are thrown
// away at a stop or an ending, as the terminal would have. Keys from
// standard input that is no terminal are read from it as it is.
//
// Signals, from beginSession() until endSession() has given the terminal
// back; one that arrives while either is under way waits until it is done:
//  - SIGINT, SIGTERM: curses restores the terminal and ends with status 1.
//  - SIGTSTP: curses restores the terminal and stops; once continued, it
//    takes the terminal again and the next readKey() clears the screen and
//    redraws the frame, as often as stops cut into it. One that arrives
//    while this module has curses update the screen or read a key waits
//    until that is done (curses would ignore it, or drop the key).
//  - SIGTTIN, SIGTTOU: the program stops as by SIGTSTP, and by that same
//    signal: sent while its job owns the terminal, the terminal is given
//    back first and taken again once continued. A job in the background,
//    which the kernel stops for using the terminal, only stops.
//  - SIGCONT: the next readKey() puts the session's modes back where the
//    job owns the terminal (a shell puts its own there at a SIGSTOP, which
//    no handler sees) and redraws the frame on a cleared screen.
//  - SIGWINCH: readKey() returns curses' KEY_RESIZE.
//  - every other signal whose default action ends the program (SIGHUP,
//    SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time ones, ...): the
//    terminal is restored, then the program ends by that same signal.
//    SIGKILL cannot be caught.
//  - a signal ignored at start, or handled by a runtime of this process's
//    own (a sanitizer's), is left as it is.
// After endSession() the signal mask is as at start; SIGINT, SIGTERM,
// SIGTSTP, SIGWINCH, SIGCONT, SIGTTIN and SIGTTOU have their dispositions
// from the start again; every
// other ending signal that was at its default action keeps a handler that
// only ends the program by that signal, as the default action would, and
// writes nothing.
#pragma once

#include <cstddef>
#include <functional>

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

enum class KeyRead {
    key,      // `key` holds it
    resumed,  // a stop and resume came first: the frame is drawn again, and
              // what was typed before the stop is gone, a sequence's rest too
    ended,    // the input has ended, hung up or failed
    notOurs,  // the keys' terminal belongs to another job, and its reads fail
};

// Reads one key into `key`, as curses returns it, waiting without using
// the processor. A read cut short by a signal is made again; after a stop
// and resume, `redraw` draws the frame on a cleared screen, and the result
// is `resumed`.
[[nodiscard]] KeyRead readKey(int& key, const std::function<void()>& redraw);

// Leaves curses mode; the last frame's pending bytes reach the menu's
// screen first. Then the standard streams and the signals are the caller's
// again.
void endSession();

// Writes all `length` bytes to `fd`, going on where a signal or a full
// non-blocking file cut a write short. Returns 0, or the errno of the
// write that failed. Safe in a signal handler.
[[nodiscard]] int writeAll(int fd, const char* bytes, std::size_t length);

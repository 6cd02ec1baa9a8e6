// pickone's terminal session: where the keys come from and the menu goes,
// curses mode in and out, and what signals do while the menu is up.
//
// Streams: the keys come from standard input when it is a terminal, else
// from the controlling terminal, put on standard input for the run, else
// from standard input as it is. The menu goes to standard output when it
// is a terminal, else to a terminal put there for the run: the controlling
// one, or else the one on standard input or standard error, so that the
// menu never lands in the choice's stream. Only with no terminal at all
// does the menu stay on standard output. endSession() puts back what was
// there; a stream closed at start is closed again, and one that stays
// closed (standard error, say) is never filled in passing.
//
// Signals, from beginSession() until endSession() has given the terminal
// back; one that arrives while either is under way waits until it is done:
//  - SIGINT, SIGTERM: curses restores the terminal and ends with status 1.
//  - SIGTSTP: curses restores the terminal and stops; once continued, it
//    takes the terminal again and the next readKey() clears the screen and
//    redraws the frame, as often as stops cut into it.
//  - SIGWINCH: readKey() returns curses' KEY_RESIZE.
//  - every other signal whose default action ends the program (SIGHUP,
//    SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time ones, ...): the
//    terminal is restored, then the program ends by that same signal.
//    SIGKILL cannot be caught.
//  - a signal ignored at start, or handled by a runtime of this process's
//    own (a sanitizer's), is left as it is.
// After endSession() the signal mask is as at start; SIGINT, SIGTERM,
// SIGTSTP and SIGWINCH have their dispositions from the start again; every
// other ending signal that was at its default action keeps a handler that
// only ends the program by that signal, as the default action would, and
// writes nothing.
#pragma once

#include <cstddef>
#include <functional>

// What beginSession() returns when curses has no description of the
// terminal that TERM names (unset or empty: "unknown"), neither the
// machine's nor one of its own. No errno is negative.
constexpr int kUnknownTerminal = -1;

// Enters curses mode: character at a time, no echo, the cursor hidden.
// Returns 0; or the errno that kept it from putting a terminal in place
// (no descriptor left for it), or kUnknownTerminal. Then nothing is drawn
// and nothing changed.
[[nodiscard]] int beginSession();

// Readies the terminal for the next frame: curses' own pending update is
// made first (the first one, and the one after a resize, clear the screen,
// and must not wipe the frame), and a failure that a signal left on the
// standard output stream is cleared, so that the frame is drawn whole.
void readyForFrame();

enum class KeyRead {
    key,      // `key` holds it
    ended,    // the input has ended, hung up or failed
    notOurs,  // the keys' terminal belongs to another job, and its reads fail
};

// Reads one key into `key`, as curses returns it, waiting without using
// the processor. A read cut short by a signal is made again; after a stop
// and resume, `redraw` draws the frame first, on a cleared screen.
[[nodiscard]] KeyRead readKey(int& key, const std::function<void()>& redraw);

// Leaves curses mode; the last frame's pending bytes reach the menu's
// screen first. Then the standard streams and the signals are the caller's
// again.
void endSession();

// Writes all `length` bytes to `fd`, going on where a signal or a full
// non-blocking file cut a write short. Returns 0, or the errno of the
// write that failed. Safe in a signal handler.
[[nodiscard]] int writeAll(int fd, const char* bytes, std::size_t length);

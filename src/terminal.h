// pickone's terminal session: where the keys come from and the menu goes,
// curses mode in and out, and what signals do while the menu is up.
//
// Streams: when standard input or standard output is not a terminal, or is
// closed, beginSession() puts the controlling terminal there for the run,
// so that the keys come from the person at the terminal and the menu goes
// to it; standard input is never read. endSession() puts back what was
// there and closes again what was closed. Without a controlling terminal
// nothing moves.
//
// Signals, from beginSession() until endSession() has given the terminal
// back; one that arrives while either is under way waits until it is done:
//  - SIGINT, SIGTERM: curses restores the terminal and ends with status 1.
//  - SIGTSTP: curses restores the terminal and stops; once continued, it
//    takes the terminal again and the next readKey() redraws the frame.
//  - SIGWINCH: readKey() returns curses' KEY_RESIZE.
//  - every other signal whose default action ends the program (SIGHUP,
//    SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, ...): the terminal is restored,
//    then the program ends by that same signal. SIGKILL cannot be caught.
//  - a signal ignored at start stays ignored.
// After endSession() every signal acts as it did at start.
#pragma once

#include <cstddef>
#include <functional>

// Enters curses mode: character at a time, no echo, the cursor hidden.
void beginSession();

// Readies the terminal for the next frame: curses' own pending update is
// made first (the first one, and the one after a resize, clear the screen,
// and must not wipe the frame), and a failure that a signal left on the
// standard output stream is cleared, so that the frame is drawn whole.
void readyForFrame();

// Reads one key into `key`, as curses returns it. A read cut short by a
// signal is made again; after a stop and resume, `redraw` draws the frame
// first. False only when the input has really ended or failed.
bool readKey(int& key, const std::function<void()>& redraw);

// Leaves curses mode; the last frame's pending bytes reach the menu's
// screen first. Then the standard streams and the signals are the caller's
// again.
void endSession();

// Writes all `length` bytes to `fd`, going on where a signal cut a write
// short. Returns 0, or the errno of the write that failed. Safe in a
// signal handler.
int writeAll(int fd, const char* bytes, std::size_t length);

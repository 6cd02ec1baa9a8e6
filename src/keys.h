// The keys: where they are read, and one wait for every key, with no read
// of one that waits.
//
// The keys are read through an open of their own of the keys' terminal,
// which is non-blocking, so that curses' read returns at once whatever
// became of the byte its look saw (a typed Ctrl-Z or Ctrl-C flushes the
// input, and another reader may take it); readKey() waits in ppoll, with
// SIGTSTP, SIGWINCH and SIGCONT held everywhere else in it, curses' read
// included, so that a stop or a resize that lands just before the wait ends
// it instead of waiting for the next key, and none lands inside curses.
// Being a file of its own, it leaves the menu's writes blocking, and the
// terminal as other programs sharing it see it.
//
// Where the terminal cannot be opened again (no name for it, no descriptor
// to spare), the keys are read from standard input, and the terminal's
// NOFLSH is set for the session instead: a typed stop or interrupt then
// leaves the byte for curses' read, and the keys typed ahead are thrown
// away at a stop or an ending, as the terminal would have. Keys from a
// standard input that is no terminal are read from it as it is.
#pragma once

#include <cstdio>
#include <functional>

// Opens the keys' own descriptor, where standard input holds the keys'
// terminal. Returns the stream curses is to read the keys from: that
// descriptor's, or standard input.
[[nodiscard]] FILE* openKeys();
// Gives up the keys' own descriptor before curses has begun, for the room
// curses needs: the keys are then read from standard input.
void giveUpKeys();
// Once curses has begun: where no descriptor of their own holds the keys,
// the terminal's NOFLSH is set (see above).
void keepTypedKeysWhereNeeded();
// Closes the keys' own descriptor, as the session ends.
void closeKeys();

enum class KeyRead {
    key,      // `key` holds it
    resumed,  // a stop and resume came first: the frame is drawn again, and
              // what was typed before the stop is gone, a sequence's rest too
    ended,    // the input has ended, hung up or failed
    notOurs,  // the keys' terminal belongs to another job, and its reads fail
};

// Reads one key into `key`, as curses returns it, waiting without using
// the processor. A read cut short by a signal is made again; after a stop
// and resume, or a continue, `redraw` draws the frame on a cleared screen,
// with the session's modes back where a shell changed them, and the result
// is `resumed`.
[[nodiscard]] KeyRead readKey(int& key, const std::function<void()>& redraw);

// pickone's options from standard input, one a line, for a title given
// alone: all of the input is read before the menu appears.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether `fd` is open and is not a terminal (a pipe, a file, a socket,
// /dev/null): then a title alone takes its options from it.
[[nodiscard]] bool holdsLines(int fd);

// What readAll() does besides reading, for a caller that shows how it goes.
// wait() comes before a read that could wait, with the text read so far,
// and returns once `fd` has something to say (bytes, its end, a failure);
// read() comes after each read that brought bytes, with the whole text so
// far. Neither view outlives the call.
class ReadWatcher {
  public:
    virtual void wait(int fd, std::string_view text) = 0;
    virtual void read(std::string_view text) = 0;

  protected:
    ReadWatcher() = default;
    ReadWatcher(const ReadWatcher&) = default;
    ReadWatcher& operator=(const ReadWatcher&) = default;
    ~ReadWatcher() = default;
};

// Reads `fd` to its end into `text`. A read that could wait is waited for
// in `watcher` first: the first one, one after a read that did not fill its
// room (a full one says more is there), one that a signal or a non-blocking
// `fd` cut short. Input that is all there costs one wait that returns at
// once before the first read and one before the last. Returns 0, or the
// errno of the read that failed; `text` then holds what came before it.
[[nodiscard]] int readAll(int fd, std::string& text, ReadWatcher& watcher);

// The lines of `text` in order, as views into it. Each line feed ends a
// line and is not part of it; the last line needs none. An empty text has
// no line, and an empty line is an empty one. Every other byte (a carriage
// return, a NUL, invalid UTF-8) stays in its line.
std::vector<std::string_view> splitLines(std::string_view text);

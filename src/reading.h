// The terminal while the options are still coming from standard input: it
// says so, and the keys typed meanwhile are kept for the menu, unechoed.
//
// Input that is all there when it is read costs nothing here but the waits
// that readAll() makes (lines.h), each of which returns at once. Once a
// read would wait, the terminal that the session will run on (streams.h)
// is taken, where this process is in its foreground: its echo is switched
// off, and nothing else, so that the keys typed meanwhile wait in its queue
// as they were typed, for the menu to read. Once the reading has taken
// 200 ms, the terminal shows one line where its cursor is, in reverse
// video as pickone's own forms are: "reading the options… 12,345 lines",
// drawn again when the count has changed, four times a second at the most.
// While nothing arrives, nothing runs: no timer, no periodic wake-up. A job
// in the background, or a run without a terminal, leaves the terminal
// alone and reads as before.
//
// giveBack() erases the line and gives the terminal its modes back as they
// were; the signals' dispositions and mask are then as before the taking.
// The end of the object does the same.
//
// Signals while the terminal is taken, each one only where it was at its
// default action (one ignored, as SIGTSTP is in a command substitution at
// an interactive bash, or handled by a runtime of this process's own,
// stays so):
//  - every signal whose default action ends the program (SIGINT, SIGTERM,
//    SIGHUP, SIGQUIT, SIGPIPE, the real-time ones, ...): the line erased
//    and the modes given back, then the program ends by that same signal,
//    as it would have without the taking.
//  - SIGTSTP: the line erased and the modes given back, then the program
//    stops. Once continued in the foreground, the modes are taken again
//    from what they are then, the line is drawn again, and the reading goes
//    on; continued in the background, it goes on leaving the terminal alone.
// They are held only while this module draws the line, takes the terminal
// or gives it back, which writes a line's bytes at the most.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "lines.h"

// One at a time: the signal handlers share its terminal.
class ReadingTerminal final : public ReadWatcher {
  public:
    ReadingTerminal();
    ~ReadingTerminal();
    ReadingTerminal(const ReadingTerminal&) = delete;
    ReadingTerminal& operator=(const ReadingTerminal&) = delete;

    void wait(int fd, std::string_view text) override;
    void read(std::string_view text) override;

    // Erases the line and gives the terminal back, as above; once taken,
    // the terminal is never taken again. Safe to call more than once.
    void giveBack();

  private:
    using Clock = std::chrono::steady_clock;

    void take();
    // Counts the lines of `text` that came since the last count.
    void count(std::string_view text);
    void draw();
    // How long the next wait may last before the line is due; -1: no end.
    [[nodiscard]] int msUntilDue() const;

    Clock::time_point start_;
    Clock::time_point drawn_{};
    bool tried_ = false;      // take() was called, whatever came of it
    bool everDrawn_ = false;  // drawn_ holds when
    bool changed_ = false;    // the count has changed since the line was drawn
    std::size_t counted_ = 0;
    std::size_t lines_ = 0;
};

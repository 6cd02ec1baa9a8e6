// What signals do while the menu is up, and everything a signal handler
// touches: the session (session.h) installs these handlers as it begins and
// puts back what it found as it ends; the key read (keys.h) reads the notes
// they leave.
//
// The handlers call only async-signal-safe functions (write, poll,
// tcsetattr, tcflush, tcgetpgrp, sigaction, sigprocmask, raise), besides
// curses' own handlers, which they wrap:
//  - SIGINT, SIGTERM: curses restores the terminal and ends with status 1;
//    the terminal's file flags and typed-ahead keys are seen to first.
//  - SIGTSTP: curses restores the terminal and stops; once continued, it
//    takes the terminal again, and a resume is noted.
//  - SIGWINCH: curses notes the new size for its next read; so does this.
//  - SIGTTIN, SIGTTOU: the program stops by that signal, the terminal
//    given back first and taken again once continued where its job owns
//    the terminal; a job in the background only stops.
//  - SIGCONT: a continue is noted, for the key read to take the modes
//    again.
//  - every other signal whose default action ends the program: the
//    terminal is restored as curses' end would, then the program ends by
//    that same signal. SIGKILL cannot be caught.
//  - a signal ignored at start, or handled by a runtime of this process's
//    own (a sanitizer's), is left as it is.
// After releaseSignals(), every signal the session changed has its
// disposition from the start again, but for the ending signals that were
// at their default action: they keep a handler that only ends the program
// by that signal, as the default action would, and writes nothing.
#pragma once

#include <signal.h>

// The signals whose default action ends the program, the real-time ones
// included.
[[nodiscard]] sigset_t endingSignals();

// All that the session's start and end may change, and block meanwhile:
// the ending signals, SIGTSTP, SIGWINCH and SIGCONT.
[[nodiscard]] sigset_t sessionSignals();

// Gives `number` its default action and lets it in, then sends it: the
// program ends, or stops until continued. Safe in a signal handler.
void actAsByDefault(int number);

// --- What the handlers restore, set as the session begins ------------------

// The shell's modes, from the descriptor curses takes them from (standard
// output, or standard error where standard output is no terminal); none
// with no terminal there.
void saveShellModes();
// Forgets them, for a session that never began.
void forgetShellModes();
// The modes the session runs in, once curses has set them.
void saveProgramModes();
// The menu's file status flags, where the session made it blocking for
// the session: put back at every ending.
void saveMenuFlags(int flags);
// Puts them back, and forgets them. Safe in a signal handler.
void restoreMenuFlags();
// Where the keys are read, and whether the keys typed ahead are thrown
// away at a stop or an ending (where the terminal's NOFLSH keeps its stop
// and interrupt keys from doing it).
void useKeys(int fd, bool flushAtStops);
// What curses writes as it ends, for the terminal's current size, and
// what takes the terminal again after a stop that gave it back. Made
// again after every resize.
void prepareClosingBytes();
void prepareOpeningBytes();

// --- Installing and putting back -------------------------------------------

// The ending signals that curses does not take, at their default action,
// get this module's handler; before curses begins, so that none lands
// unhandled. releaseEndingSignals() undoes it for a session that never
// began.
void catchEndingSignals();
void releaseEndingSignals();
// Once curses has begun: the ending signals it left, its own handlers
// wrapped, the job-control ones (SIGCONT, SIGTTIN, SIGTTOU) caught; and the
// handlers know that the terminal is the session's.
void catchSessionSignals();
// As the session ends, before curses ends: SIGTTIN and SIGTTOU at their
// start's dispositions, so that a stop inside curses' end does not take
// the terminal again.
void releaseJobSignals();
// Once curses has ended: everything else back as found, and the handlers
// only end the program.
void releaseSignals();

// --- What the key read learns ----------------------------------------------

// Holds SIGTSTP, SIGWINCH and SIGCONT from construction until release() or
// the end of its scope; mask() is the one from before, which lets them in.
class HeldStops {
  public:
    HeldStops();
    HeldStops(const HeldStops&) = delete;
    HeldStops& operator=(const HeldStops&) = delete;
    ~HeldStops() { release(); }

    void release();
    [[nodiscard]] const sigset_t& mask() const { return before_; }

  private:
    sigset_t before_{};
    bool held_ = true;
};

// Whether a stop and resume, or a continue, came since the last call;
// `continued` says whether a SIGCONT was among them. Clears the note.
[[nodiscard]] bool takeResumed(bool& continued);
// Whether a resume or a resize is noted, not yet taken.
[[nodiscard]] bool stopOrResizeNoted();
// Clears the resize note, as curses' next read reports the new size.
void forgetResize();
// Where the keys are read.
[[nodiscard]] int keysDescriptor();

// Whether this program's job is the terminal's foreground, where it may
// change the modes and draw without stopping or disturbing another job.
// Safe in a signal handler.
[[nodiscard]] bool ownsTerminal();

// Curses' update of its screen, with the stops held: curses ignores
// SIGTSTP while it updates, and one that came meanwhile would be lost.
void updateScreen();

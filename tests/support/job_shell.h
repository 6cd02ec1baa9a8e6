// The stand-in shell of pty::Options::jobControl. The kernel ignores the
// terminal's stop key in an orphaned process group, which a test's child
// is; so the session's child, instead of running the program itself, acts
// as an interactive shell with one job, without an exec of its own.
#pragma once

#include <sys/types.h>

#include "ptyio.h"

namespace pty {

struct Options;  // pty_session.h

// Runs `command` as a job of the calling process, in the child forked on
// the session's terminal; never returns. The job is a process group of its
// own, given the terminal, or in the background with Options::background
// (SIGTTIN and SIGTTOU ignored, or at their defaults with
// Options::backgroundStops); Options::ignoredSignals and ignoreStop hold in
// it. When the job stops, the shell takes the terminal back and stops
// itself, so that the session sees its child stopped; continued, it gives
// the terminal to the job again, as `fg` does (not with
// Options::resumeInBackground, as `bg`), and continues the job's group.
// When the job ends the shell ends the same way: its status, or its
// signal.
[[noreturn]] void runAsJob(const ptyio::Command& command, const Options& options);

}  // namespace pty

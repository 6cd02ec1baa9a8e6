/*
 * Forks the job, then waits on it in a loop that repeats each stop, exit or fatal signal in the
 * calling process, so that a parent waiting on the caller sees what befell the job.
 */
#include "job_shell.h"

#include "pty_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace pty {

[[noreturn]] void runAsJob(const ptyio::Command& command, const Options& options) {
    const bool background = options.background;
    const int tty = open("/dev/tty", O_RDWR);
    std::signal(SIGTTOU, SIG_IGN);  // giving the terminal away from the background
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        if (!background) {
            tcsetpgrp(tty, getpid());
        }
        close(tty);
        const bool ignored = background && !options.backgroundStops;
        const bool ttouIgnored =
            ignored || std::find(options.ignoredSignals.begin(), options.ignoredSignals.end(),
                                 SIGTTOU) != options.ignoredSignals.end();
        // Set only after the tcsetpgrp above: the job calls that from a group still in the
        // background, where a default SIGTTOU would stop it.
        std::signal(SIGTTOU, ttouIgnored ? SIG_IGN : SIG_DFL);
        if (ignored) {
            std::signal(SIGTTIN, SIG_IGN);
        }
        if (options.ignoreStop) {
            std::signal(SIGTSTP, SIG_IGN);
        }
        command.exec();
    }
    // Parent and job both make these calls, as either may run first after the fork.
    setpgid(job, job);
    if (!background) {
        tcsetpgrp(tty, job);
    }
    for (;;) {
        int raw = 0;
        if (waitpid(job, &raw, WUNTRACED) < 0) {
            if (errno == EINTR) {
                continue;
            }
            _exit(127);
        }
        if (WIFSTOPPED(raw)) {
            tcsetpgrp(tty, getpgrp());
            // Execution halts here until a SIGCONT arrives; what follows is the resumption.
            kill(getpid(), SIGSTOP);
            if (!options.resumeInBackground) {
                tcsetpgrp(tty, job);
            }
            kill(-job, SIGCONT);
        } else if (WIFEXITED(raw)) {
            _exit(WEXITSTATUS(raw));
        } else if (WIFSIGNALED(raw)) {
            std::signal(WTERMSIG(raw), SIG_DFL);
            kill(getpid(), WTERMSIG(raw));
            // Reached only if the signal did not end this process: SIGTERM, 15, would give 143.
            _exit(128 + WTERMSIG(raw));
        }
    }
}

}  // namespace pty

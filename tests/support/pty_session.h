// Drives a program on a fresh pseudo-terminal, as a person at a terminal
// would: it waits for text to appear, types keys, and collects every byte
// the terminal received and how the program ended. A program run as a job
// is the job of a stand-in shell (job_shell.h); what a session reads of the
// running program, it reads in /proc (proc_watch.h).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deadline.h"
#include "proc_watch.h"  // pty::Descriptor, and pty::waitingForAKey for any pid
#include "ptyio.h"

namespace pty {

using namespace std::chrono_literals;

// How long any wait for the program may take.
inline const std::chrono::milliseconds kDeadline = timing::scaled(10s);

// Every program starts with the caller's environment but for these, set or
// unset on purpose (ptyio::terminalEnvironment): TERM as below; LC_ALL=C.UTF-8;
// LINES, COLUMNS, TERMINFO, TERMINFO_DIRS, TMUX and TMPDIR unset, so that the
// terminal's own size and the system's descriptions count.
struct Options {
    std::string term = "xterm";  // fixes what curses writes around our bytes; empty: unset
    bool stdinFromDevNull = false;
    bool stdoutToPipe = false;  // the terminal stays the controlling one
    // false: the terminal stays on stdin and stderr but is no longer the
    // program's controlling terminal, so /dev/tty cannot be opened.
    bool controllingTerminal = true;
    unsigned short rows = 24, columns = 80;
    // Standard input from a pipe that holds these bytes and is then closed,
    // as a script would feed it; the terminal stays on stdout. What the
    // program leaves unread stays there for unreadInput(). More than a
    // pipe holds is written by a process of its own, as a command would.
    std::optional<std::string> input;
    // Options::input from a regular file instead, as `< keys.txt` gives it.
    bool inputInFile = false;
    // The pipe of Options::input is left open after its bytes, for
    // feedInput() and closeInput(): a writer that is slow to finish.
    bool inputHeld = false;
    bool inputNonBlocking = false;  // the program's end of that pipe is non-blocking
    // Standard input opened for reading from this path, such as a directory.
    std::optional<std::string> stdinFile;
    bool ignoreHangup = false;  // as under nohup
    bool ignoreStop = false;    // SIGTSTP ignored from the start
    // Ignored from the start as well, as a caller's `trap '' INT` leaves
    // them; also in the job of Options::jobControl.
    std::vector<int> ignoredSignals;
    bool stdinClosed = false;  // started with `<&-`
    // Standard output elsewhere than the terminal or a pipe: closed (`>&-`),
    // a file opened for writing (such as /dev/full), or a pipe whose reader
    // has gone (SIGPIPE as the caller left it: its default, unless ignored).
    bool stdoutClosed = false;
    std::optional<std::string> stdoutFile;
    bool stdoutReaderGone = false;
    // The stdout pipe is not read until releaseStdout(): a reader that is
    // slow to come.
    bool holdStdout = false;
    bool stdoutNonBlocking = false;  // the stdout pipe's writing end is non-blocking
    bool stderrToTerminal = false;   // else stderr goes to a pipe of its own
    bool stderrClosed = false;       // started with `2>&-`
    // The terminal's open file is non-blocking, as another program may
    // leave it.
    bool nonBlockingTerminal = false;
    // The most descriptors the program may have open (`ulimit -n`); 0: as
    // the caller's.
    int descriptorLimit = 0;
    // The most address space the program may use (`ulimit -v`), in MiB; 0:
    // as the caller's.
    long addressSpaceLimitMiB = 0;
    // Applied last to the environment described above.
    std::vector<ptyio::Setting> environment;
    // Runs the program as a job of a stand-in shell, so that the terminal's
    // stop key can stop it (the kernel ignores it in an orphaned process
    // group). The shell stops itself while the job is stopped, so pid() is
    // seen stopped; meanwhile the terminal is the shell's, so a resize does
    // not reach the job. Continuing pid() puts the job back in the
    // foreground and continues it, as `fg` does; the shell ends as the job
    // ended.
    bool jobControl = false;
    // With jobControl: the job is started in the background, with SIGTTIN
    // and SIGTTOU ignored, as `(trap '' TTIN TTOU; exec pickone ...) &`.
    bool background = false;
    // With background: SIGTTIN and SIGTTOU at their default actions instead,
    // as `pickone ... &` leaves them, so that the job stops where it first
    // uses the terminal.
    bool backgroundStops = false;
    // With jobControl: continuing pid() after the job stopped continues
    // it in the background, as `bg` does; the terminal stays the shell's.
    bool resumeInBackground = false;
    // Standard input opened again from the terminal's name, write-only
    // (`0>/dev/tty`) or read-only (`0</dev/tty`), a file of its own.
    enum class Access { asIs, readOnly, writeOnly };
    Access stdinAccess = Access::asIs;
    // A second pseudo-terminal, on these standard streams (0, 1, 2) in
    // place of what the options above put there; it is no one's
    // controlling terminal. typeOther(), otherOutput() and otherModes()
    // reach it.
    std::vector<int> otherTerminalOn;
};

struct Ending {
    bool exited = false;  // false: killed by a signal, or still running at the deadline
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it, if any
    bool timedOut = false;
};

class Session {
  public:
    explicit Session(const std::vector<std::string>& args, const Options& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads until `text` has arrived on the terminal at or after `from`;
    // false at the deadline.
    bool waitFor(std::string_view text, std::size_t from = 0,
                 std::chrono::milliseconds deadline = kDeadline);
    // The same for the standard output pipe.
    bool waitForStdout(std::string_view text, std::chrono::milliseconds deadline = kDeadline);
    void type(std::string_view keys);
    // Types on the second terminal of Options::otherTerminalOn.
    void typeOther(std::string_view keys);
    // Reads everything the program writes until it has ended, and what it
    // left behind.
    Ending finish(std::chrono::milliseconds deadline = kDeadline);
    void signal(int number);  // to pid()
    // To program(), if it is there: never to a process group or to all.
    void signalProgram(int number);
    void closeTerminal();

    // Polls `done` while collecting output; false at the deadline.
    bool waitUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds deadline = kDeadline);
    // The same, reading the terminal a little at a time and no further
    // once `done` holds, so that what the program writes next stays in
    // the terminal, which then fills up again; false at the deadline.
    bool readUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds deadline = kDeadline);
    // Waits, reading nothing, until the program is blocked writing to `fd`
    // (the terminal filling up, a reader that does not read); false at the
    // deadline or once it ended.
    bool waitBlockedWriting(int fd, std::chrono::milliseconds deadline = kDeadline);
    // Starts reading the stdout pipe of Options::holdStdout.
    void releaseStdout() { holdStdout_ = false; }
    // Reads what is left in that pipe, once the program has ended.
    void collectStdout();
    // What waits unread in the stdout pipe, and the most it can hold.
    std::size_t stdoutQueued() const;
    std::size_t stdoutCapacity() const;
    // Waits until pid() is stopped; false at the deadline or once it ended.
    // Once it is, output() holds everything the program wrote before the stop.
    bool waitStopped(std::chrono::milliseconds deadline = kDeadline);
    // Waits until the program has read every byte typed so far, has handled
    // every signal sent to it and is blocked reading its standard input
    // again: it waits for the next key.
    // Counts from the first type() or waitForRead(), when the program is past
    // its start and reads nothing but keys.
    bool waitForRead(std::chrono::milliseconds deadline = kDeadline);
    // The terminal's modes as they are now (the master side reports the
    // terminal's own).
    termios modes() const;
    termios otherModes() const;  // the second terminal's
    // Sets the terminal's size; the kernel sends SIGWINCH to its foreground.
    void resize(unsigned short rows, unsigned short columns);
    // Fills the terminal's output queue from outside until it holds no
    // more, so that the program's next write blocks before its first byte.
    // The filler is `filler` over and over; the next read takes it in.
    void fillTerminal(char filler);
    // The processor time program() has used so far, user and system; a
    // negative duration once it has ended.
    std::chrono::milliseconds processorTime() const;
    // The running program's peak resident memory since it started, in KiB;
    // -1 once it has ended. (The peak that wait4 reports would include the
    // copy of this process that the fork made before the program started.)
    long peakMemoryKiB() const;
    // The running program's descriptors beyond its standard streams, but
    // for the copy of its terminal that it was started with (as a shell
    // holds one); none once it has ended.
    std::vector<Descriptor> descriptors();
    // What the running program's standard stream `fd` leads to; empty
    // when it is closed, or once the program has ended.
    std::string streamPath(int fd) const;
    // The file status flags of the terminal's open file that the program
    // was started with (O_NONBLOCK with Options::nonBlockingTerminal), as
    // every other program that shares it sees them, also once the program
    // has ended; -1 if the terminal's open file never reached the test.
    int terminalFlags();

    pid_t pid() const { return pid_; }
    // The program itself: pid(), or the job that the stand-in shell of
    // Options::jobControl started; -1 while there is none.
    pid_t program() const;
    int master() const { return master_; }
    const std::string& output() const { return output_; }            // what the terminal got
    const std::string& piped() const { return piped_; }              // stdout, when piped
    const std::string& errors() const { return errors_; }            // stderr, always piped
    const std::string& otherOutput() const { return otherOutput_; }  // the second terminal got
    // What is left in the pipe of Options::input; call it once the program
    // has ended.
    std::string unreadInput();
    // With Options::inputHeld: writes more into that pipe, and closes it.
    void feedInput(std::string_view bytes);
    void closeInput();
    // Whether the pipe of Options::input holds nothing the program has not
    // taken.
    bool inputTaken() const;
    // Everything collected, escaped, for failure messages.
    std::string describe() const;

  private:
    bool pump(std::chrono::milliseconds wait);
    void receiveGiven();
    bool waitIn(const std::string& seen, std::string_view text, std::size_t from,
                std::chrono::milliseconds deadline);

    pid_t pid_ = -1;
    int master_ = -1, slave_ = -1, outPipe_ = -1, errPipe_ = -1, inPipe_ = -1;
    int otherMaster_ = -1, otherSlave_ = -1;
    int inWriter_ = -1;  // the writing end of Options::inputHeld
    pid_t writer_ = -1;  // the process that writes a large Options::input
    bool masterOpen_ = true;
    bool jobControl_ = false;
    bool holdStdout_ = false;
    std::string output_, piped_, errors_, otherOutput_;
    Ending ending_;
    bool ended_ = false;
    long long readBefore_ = -1;  // what the program had read before any key
    std::size_t typed_ = 0;
    // The copy of its terminal that the program was started with: its
    // number there, once known (-2 until then), and a copy of its open
    // file here. They come through `given_`, from the child before the exec.
    int given_ = -1;
    int heldAt_ = -2;
    int keptTerminal_ = -1;
};

// Shows control bytes and bytes outside ASCII as escapes.
std::string escape(std::string_view bytes);
// How often `needle` occurs in `haystack`, without overlaps: frames drawn,
// clears written.
std::size_t count(std::string_view haystack, std::string_view needle);
// What a terminal in its normal modes receives for `text`: its output
// processing turns each line feed into CR LF.
std::string asShown(std::string_view text);
std::string describe(const Ending& ending);

// Whether the run ended as expected; the message says how it did end.
testing::AssertionResult exitedWith(const Ending& ending, int status);
testing::AssertionResult killedBy(const Ending& ending, int signal);

// The modes every new pseudo-terminal starts with, as a Session's does.
termios freshModes();
// `modes` with the echo off, as pickone keeps a terminal while the options
// are still coming.
termios withoutEcho(termios modes);
// The input, output, control and local flags and the control characters.
bool sameModes(const termios& a, const termios& b);
std::string describe(const termios& modes);

}  // namespace pty

// What a session learns of a running program from /proc, by its pid: the
// bytes it has read, a signal not handled yet, the system call it is
// blocked in, its descriptors, the processor time it used. Each answer is
// of the moment it is read, and says nothing (-1, false, empty) once the
// program has ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace pty {

// The number after `field` in /proc/PID/`file`; -1 once `pid` has ended.
long long procNumber(pid_t pid, const char* file, const std::string& field);

// Bytes that `pid` has had from read() so far.
long long bytesRead(pid_t pid);

// Whether `pid` has a signal waiting to be handled, such as a SIGWINCH that
// it has not reacted to yet.
bool signalPending(pid_t pid);

// The system calls that blockedIn() looks for.
enum class Call { read, write, ppoll };

// Whether `pid` is blocked in the system call `call`: a read or a write on
// descriptor `fd`, or a ppoll (whose first argument is no descriptor). The
// call's number is that of the processor the kernel runs `pid` as
// (executable.h); under an emulator, the emulator's own call for the
// program's.
bool blockedIn(pid_t pid, Call call, int fd);

// Whether `pid` is blocked waiting for a key: in ppoll, or in a read of
// its standard input.
bool waitingForAKey(pid_t pid);

// The first of the children of `pid`, such as a shell's job; -1 while it
// has none.
pid_t firstChild(pid_t pid);

// The processor time `pid` has used so far, user and system; a negative
// duration once it has ended.
std::chrono::milliseconds processorTime(pid_t pid);

// One of a running program's descriptors, as /proc shows it.
struct Descriptor {
    int fd = -1;
    std::string path;            // what it leads to: /dev/pts/3, /dev/tty, pipe:[...]
    bool copyOfAStream = false;  // it shares its open file with descriptor 0, 1 or 2
};

// What the link /proc/PID/fd/FD names; empty when there is none.
std::string descriptorPath(pid_t pid, int fd);

// The descriptors of `pid` beyond its standard streams but for `except`,
// in order; each told a copy of a stream by kcmp.
std::vector<Descriptor> descriptorsBeyondStreams(pid_t pid, int except);

}  // namespace pty

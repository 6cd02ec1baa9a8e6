#include "proc_watch.h"

#include "executable.h"

#include <elf.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace pty {

namespace {

// The numbers of `call` in /proc/PID/syscall, which are those of the
// processor the kernel runs `pid` as: a 32-bit program on a 64-bit kernel
// has its own, and a C library with a 64-bit time_t there may make ppoll as
// ppoll_time64.
// A program under an emulator (qemu-user) is the emulator there, blocked in
// a call of its own for the program's. Nothing once `pid` has ended.
std::vector<long> callNumbers(pid_t pid, Call call) {
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    const std::optional<executable::Facts> program = executable::read(exe);
    if (!program) {
        return {};
    }
    constexpr long kPpollTime64 = 414;
    switch (program->machine) {
        case EM_X86_64: return {call == Call::read ? 0 : call == Call::write ? 1 : 271};
        case EM_386:
            return call == Call::ppoll ? std::vector<long>{309, kPpollTime64}
                                       : std::vector<long>{call == Call::read ? 3 : 4};
        case EM_ARM:
            return call == Call::ppoll ? std::vector<long>{336, kPpollTime64}
                                       : std::vector<long>{call == Call::read ? 3 : 4};
        case EM_AARCH64: return {call == Call::read ? 63 : call == Call::write ? 64 : 73};
        default:
            throw std::runtime_error("the system call numbers of ELF machine " +
                                     std::to_string(program->machine) + " (" + exe +
                                     ") are not known here");
    }
}

}  // namespace

long long procNumber(pid_t pid, const char* file, const std::string& field) {
    std::ifstream proc("/proc/" + std::to_string(pid) + "/" + file);
    std::string word;
    long long number = -1;
    while (proc >> word) {
        if (word == field) {
            proc >> number;
            break;
        }
    }
    return number;
}

long long bytesRead(pid_t pid) { return procNumber(pid, "io", "rchar:"); }

bool signalPending(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field, mask;
    bool pending = false;
    while (status >> field) {
        if (field == "SigPnd:" || field == "ShdPnd:") {
            status >> mask;
            pending = pending || mask.find_first_not_of('0') != std::string::npos;
        }
    }
    return pending;
}

bool blockedIn(pid_t pid, Call call, int fd) {
    const std::vector<long> numbers = callNumbers(pid, call);
    std::ifstream proc("/proc/" + std::to_string(pid) + "/syscall");
    long now = -1;
    std::string on;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%#x", static_cast<unsigned>(fd));
    return proc >> now >> on && std::find(numbers.begin(), numbers.end(), now) != numbers.end() &&
           (call == Call::ppoll || on == (fd == 0 ? "0x0" : hex));
}

// pickone waits for every key in ppoll; a build that waits in its read of a
// key counts as well, so that a test can be seen to fail against it for
// what it tests.
bool waitingForAKey(pid_t pid) {
    return blockedIn(pid, Call::ppoll, STDIN_FILENO) || blockedIn(pid, Call::read, STDIN_FILENO);
}

pid_t firstChild(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    pid_t child = -1;
    if (!(children >> child)) {
        return -1;
    }
    return child;
}

std::chrono::milliseconds processorTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) {
        return std::chrono::milliseconds(-1);
    }
    // After the name in parentheses: the state, then fields 4 to 13, then
    // utime and stime, in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    long long user = 0, system = 0;
    if (!(fields >> user >> system)) {
        return std::chrono::milliseconds(-1);
    }
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

std::string descriptorPath(pid_t pid, int fd) {
    std::error_code failed;
    const std::filesystem::path target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), failed);
    return failed ? std::string() : target.string();
}

std::vector<Descriptor> descriptorsBeyondStreams(pid_t pid, int except) {
    std::vector<Descriptor> found;
    std::error_code failed;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failed)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (fd <= STDERR_FILENO || fd == except) {
            continue;
        }
        Descriptor seen{fd, descriptorPath(pid, fd)};
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            seen.copyOfAStream =
                seen.copyOfAStream || syscall(SYS_kcmp, pid, pid, KCMP_FILE, fd, stream) == 0;
        }
        found.push_back(seen);
    }
    std::sort(found.begin(), found.end(),
              [](const Descriptor& a, const Descriptor& b) { return a.fd < b.fd; });
    return found;
}

}  // namespace pty

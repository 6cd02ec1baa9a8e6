/*
 * Starts a program on a pseudo-terminal and handles the bytes it writes. The environment and path
 * helpers supply the strings for a Command, which builds its pointer arrays before spawnOnTerminal
 * forks, leaving the child only the hook and the exec. The parent gets a non-blocking master side,
 * which drain reads until it reports forNow or forGood.
 */
#include "ptyio.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ptyio {

std::vector<char*> nullTerminated(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    // The extra place is for the closing null pointer.
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> environmentWith(const std::vector<Setting>& changes) {
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        all.emplace_back(*entry);
    }
    for (const Setting& change : changes) {
        const std::string prefix = change.name + "=";
        // The prefix must match at position 0 and includes the "=", so changing TERM leaves
        // TERMINFO alone. Every duplicate of the name goes too.
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                  all.end());
        if (change.value) {
            all.push_back(prefix + *change.value);
        }
    }
    return all;
}

std::vector<std::string> terminalEnvironment(const std::optional<std::string>& term,
                                             const std::vector<Setting>& more) {
    std::vector<Setting> changes = {{"TERM", term}, {"LC_ALL", kLocale}};
    for (const char* name : {"LINES", "COLUMNS", "TERMINFO", "TERMINFO_DIRS", "TMUX", "TMPDIR"}) {
        changes.push_back({name, std::nullopt});
    }
    // Applied last, so a caller can set again a variable removed above, or replace TERM or LC_ALL.
    changes.insert(changes.end(), more.begin(), more.end());
    return environmentWith(changes);
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // With "/a:/b", `from` is 0, then 3, then 6, which is past the size of 5 and ends the search.
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos) {
            to = dirs.size();
        }
        std::string candidate = dirs.substr(from, to - from) + "/" + name;
        // An empty entry has `to` equal to `from` and is skipped.
        if (to > from && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        from = to + 1;
    }
    return {};
}

// Members are initialised in the order the class declares them, strings before pointers, so the
// arrays point into the strings already moved into this object.
Command::Command(std::vector<std::string> args, std::vector<std::string> environment)
    : args_(std::move(args)),
      environment_(std::move(environment)),
      argv_(nullTerminated(args_)),
      envp_(nullTerminated(environment_)) {
    if (args_.empty()) {
        throw std::invalid_argument("a command needs at least the program's path");
    }
}

void Command::exec() const {
    // execve returns only when it fails, so the lines after it need no test.
    execve(argv_[0], argv_.data(), envp_.data());
    std::perror("execve");
    // Unlike exit(), _exit runs no exit handlers and flushes no stdio buffers, which in a forked
    // child are copies of the parent's.
    _exit(127);
}

Spawned spawnOnTerminal(const Command& command, unsigned short rows, unsigned short columns,
                        const std::function<void()>& beforeExec) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    Spawned child;
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid < 0) {
        throw std::system_error(errno, std::generic_category(), "forkpty");
    }
    if (child.pid == 0) {
        // An exception must not leave this block, or the child would unwind into its copy of the
        // caller's code.
        try {
            if (beforeExec) {
                beforeExec();
            }
        } catch (...) {
            _exit(127);
        }
        command.exec();
    }
    // Added to the flags already set; without it drain would block where it should return forNow.
    fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
    return child;
}

Drained drain(int fd, const std::function<void(std::string_view)>& take) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            take({buffer, static_cast<std::size_t>(n)});
            continue;
        }
        // At end of file n is 0 and errno is not consulted, as it may be left from an earlier
        // call. An interrupted read counts as forNow, so the caller has to come back.
        return n < 0 && (errno == EAGAIN || errno == EINTR) ? Drained::forNow : Drained::forGood;
    }
}

std::string escape(std::string_view bytes, Escaping style) {
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; the range tests below need 0 to
        // 255.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\n': text += style == Escaping::lines ? "\\n\n" : "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\033': text += "\\e"; break;
            case '\\': text += "\\\\"; break;
            default:
                if (u < 0x20 || u == 0x7f || (u > 0x7f && style == Escaping::oneLine)) {
                    char hex[8];
                    // Byte 0x07 becomes \x07: four characters and the terminator, within the eight
                    // of `hex`.
                    std::snprintf(hex, sizeof hex, "\\x%02x", u);
                    text += hex;
                } else {
                    text += c;
                }
        }
    }
    return text;
}

}  // namespace ptyio

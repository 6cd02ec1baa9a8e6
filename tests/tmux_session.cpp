/*
 * Drives a private tmux server by running one tmux client process per operation and reading what
 * it prints. Session's methods build a tmux argument list, run() puts the socket and configuration
 * options in front, and capture() executes it and collects its stdout. The constructor sets
 * socket_ before its first command, because each command reaches the server through that path.
 * Waiting is polling: waitForRow() goes through waitUntil(), which takes a fresh screen() each
 * round.
 */
#include "tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tmux {

namespace {

// Runs a program without a shell and returns what it wrote on stdout.
std::string capture(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit keeps the child from running the exit handlers and
        // flushing the stdio buffers it inherited from the parent.
        _exit(127);
    }
    // While the parent held this write end open, the read loop below would never see end of file.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Reaps the child; its status is not passed on, so a failed command shows only in the text
    // returned.
    waitpid(pid, &status, 0);
    return text;
}

}  // namespace

Session::Session(int columns, int rows) {
    char dir[] = "/tmp/pickone-tmux-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    socket_ = std::string(dir) + "/socket";
    // A UTF-8 locale so the pointer glyph shows as itself; a plain shell with
    // a fixed prompt so the screen is the same on every machine.
    setenv("LC_ALL", "C.UTF-8", 1);
    run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows),
         "env PS1='$ ' sh"});
    // The prompt is "$ ", but screen() cuts trailing blanks, so the row to match is "$".
    if (!waitForRow("$")) {
        throw std::runtime_error("the shell in tmux never showed its prompt");
    }
}

Session::~Session() {
    try {
        run({"kill-server"});
    } catch (const std::exception&) {
        // Out of pipes: the server is left to the end of the test run.
    }
    unlink(socket_.c_str());
    // rmdir removes only an empty directory, so the socket goes first.
    rmdir(socket_.substr(0, socket_.rfind('/')).c_str());
}

std::string Session::run(const std::vector<std::string>& args) const {
    std::vector<std::string> full = {"tmux", "-u", "-S", socket_, "-f", "/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    return capture(full);
}

void Session::send(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    run(args);
}

// With -l, "Enter" is typed as five letters instead of pressing the key.
void Session::sendLiteral(const std::string& text) { run({"send-keys", "-l", text}); }

void Session::resize(int columns, int rows) {
    run({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

Screen Session::screen() const {
    const std::string text = run({"capture-pane", "-p"});
    Screen rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string row = text.substr(start, end - start);
        // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which
        // erases the whole row.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
        start = end + 1;
    }
    // Only empty rows at the bottom go; those between texts stay, so an index still matches its
    // screen row.
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

bool Session::waitUntil(const std::function<bool(const Screen&)>& done,
                        std::chrono::milliseconds deadline) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Looking before checking the time gives at least one look, even with a zero deadline.
        if (done(screen())) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

bool Session::waitForRow(const std::string& row, std::chrono::milliseconds deadline) const {
    return waitUntil(
        [&](const Screen& s) {
            for (const std::string& r : s) {
                if (r == row) {
                    return true;
                }
            }
            return false;
        },
        deadline);
}

std::string show(const Screen& screen) {
    std::string text;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        text += std::to_string(i + 1) + "|" + screen[i] + "|\n";
    }
    return text;
}

}  // namespace tmux

#include "tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "ptyio.h"

namespace tmux {

namespace {

// Runs a program without a shell and returns what it wrote on stdout; a
// program still running at the deadline is killed and its output so far
// returned.
std::string capture(const std::vector<std::string>& args) {
    // What tmux and the shell in its window get, whatever the caller's: a
    // UTF-8 locale, so that the pointer glyph shows as itself, and no size,
    // terminfo or tmux settings of the caller's own.
    const std::vector<std::string> environment = ptyio::terminalEnvironment("xterm");
    const std::vector<char*> argv = ptyio::nullTerminated(args);
    const std::vector<char*> envp = ptyio::nullTerminated(environment);
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kCommandDeadline;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (ptyio::drain(out[0], [&](std::string_view chunk) { text.append(chunk); }) ==
            ptyio::Drained::forGood) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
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
    // A plain shell with a fixed prompt, so the screen is the same on every
    // machine.
    run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows),
         "env PS1='$ ' sh"});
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

void Session::sendLiteral(const std::string& text) { run({"send-keys", "-l", text}); }

void Session::resize(int columns, int rows) {
    run({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

namespace {

// The rows of `text`, each without its trailing blanks unless `blanksKept`.
Screen rowsOf(const std::string& text, bool blanksKept = false) {
    Screen rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string row = text.substr(start, end - start);
        if (!blanksKept) {
            row.erase(row.find_last_not_of(' ') + 1);
        }
        rows.push_back(row);
        start = end + 1;
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

}  // namespace

Screen Session::screen() const { return rowsOf(run({"capture-pane", "-p"})); }

// -N: with the blanks at the end of each row that have a rendition, such as
// reverse video, which capture-pane leaves out otherwise.
Screen Session::styledScreen() const {
    return rowsOf(run({"capture-pane", "-p", "-e", "-N"}), true);
}

std::string Session::title() const {
    std::string text = run({"display-message", "-p", "#{pane_title}"});
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

bool Session::waitUntil(const std::function<bool(const Screen&)>& done,
                        std::chrono::milliseconds deadline) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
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

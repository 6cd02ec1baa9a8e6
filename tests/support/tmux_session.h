// A private tmux server with one window running a plain shell, for reading
// what a real terminal emulator shows: type with send-keys, read the screen
// with capture-pane, always polling against a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "deadline.h"

namespace tmux {

using namespace std::chrono_literals;

// For the screen to show what is awaited, and for one tmux command.
inline const std::chrono::milliseconds kDeadline = timing::scaled(10s);
inline const std::chrono::milliseconds kCommandDeadline = timing::scaled(10s);

using Screen = std::vector<std::string>;  // one string per row, trailing blanks cut

class Session {
  public:
    explicit Session(int columns = 80, int rows = 12);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // `keys` are tmux key names or literal text, as send-keys takes them.
    void send(const std::vector<std::string>& keys);
    void sendLiteral(const std::string& text);
    void resize(int columns, int rows);
    Screen screen() const;
    // The same with each row's colours and attributes, as escape sequences,
    // and its blanks at the end that have a rendition of their own.
    Screen styledScreen() const;
    // The window's title, as the program in it may have set it.
    std::string title() const;
    // Polls the screen until `done` holds; false at the deadline.
    bool waitUntil(const std::function<bool(const Screen&)>& done,
                   std::chrono::milliseconds deadline = kDeadline) const;
    // Waits until some row equals `row` exactly.
    bool waitForRow(const std::string& row, std::chrono::milliseconds deadline = kDeadline) const;

  private:
    std::string run(const std::vector<std::string>& args) const;
    std::string socket_;
};

// The screen with row numbers and trailing blanks made visible.
std::string show(const Screen& screen);

}  // namespace tmux

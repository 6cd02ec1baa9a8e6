#include "reading.h"

#include "menu.h"
#include "signals.h"
#include "streams.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr auto kMoment = 200ms;        // reading for longer shows the line
constexpr auto kBetweenDraws = 250ms;  // the least time from one draw to the next

// The line, as pickone's own forms are drawn (menu.h). It is drawn from the
// first column of the cursor's row, and erased with EL, which clears the
// row from the cursor on.
constexpr std::string_view kReturn = "\r";
constexpr std::string_view kEraseRest = "\033[K";
constexpr std::string_view kErase = "\r\033[K";
constexpr std::string_view kReading = "reading the options\xE2\x80\xA6 ";  // U+2026 in UTF-8

// --- What the signal handlers share -------------------------------------------
//
// All that the handlers read or write, changed by the program only while
// they are held; they call only async-signal-safe functions (write,
// tcgetattr, tcsetattr, tcgetpgrp, getpgrp, sigaction, sigprocmask, raise).

struct ForHandlers {
    volatile std::sig_atomic_t fd = -1;      // the terminal; -1 while it is not taken
    volatile std::sig_atomic_t here = 0;     // in its foreground: the line may be drawn
    volatile std::sig_atomic_t inModes = 0;  // echo is off, and `modes` are the ones to give back
    volatile std::sig_atomic_t shown = 0;    // the line is on the terminal
    termios modes{};
    char line[256]{};  // the line's bytes, drawn again after a stop
    std::size_t length = 0;
};

ForHandlers shared;

// What each signal's disposition was before the taking, and whether it
// was taken.
struct sigaction found[NSIG] {};
bool caught[NSIG]{};

// The ending signals (signals.h) and SIGTSTP.
template <typename Visit>
void forEachHandled(const Visit& visit) {
    const sigset_t ending = endingSignals();
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&ending, number) == 1) {
            visit(number);
        }
    }
    visit(SIGTSTP);
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    forEachHandled([&](int number) { sigaddset(&set, number); });
    return set;
}

// Holds every signal handled here, from construction to the end of its
// scope.
class Held {
  public:
    Held() {
        const sigset_t handled = handledSignals();
        sigprocmask(SIG_BLOCK, &handled, &before_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  private:
    sigset_t before_{};
};

// Whether this process may use the terminal: it is in its foreground, or
// the terminal has no foreground to tell (it is no controlling one).
bool inForeground(int fd) {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground <= 0 || foreground == getpgrp();
}

void drawLine() {
    if (writeAll(shared.fd, shared.line, shared.length) == 0) {
        shared.shown = 1;
    }
}

// Erases the line and gives the modes back.
void leaveTerminal() {
    if (shared.shown != 0) {
        static_cast<void>(writeAll(shared.fd, kErase.data(), kErase.size()));
        shared.shown = 0;
    }
    if (shared.inModes != 0) {
        tcsetattr(shared.fd, TCSANOW, &shared.modes);
        shared.inModes = 0;
    }
}

// Takes the modes as they are now and switches echo off, where this
// process is in the foreground; then draws the line again if `redraw`.
void enterTerminal(bool redraw) {
    shared.here = inForeground(shared.fd) ? 1 : 0;
    termios now{};
    if (shared.here == 0 || tcgetattr(shared.fd, &now) != 0) {
        return;
    }
    shared.modes = now;
    termios quiet = now;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (tcsetattr(shared.fd, TCSANOW, &quiet) == 0) {
        shared.inModes = 1;
    }
    if (redraw) {
        drawLine();
    }
}

void leaveOnSignal(int number) {
    leaveTerminal();
    actAsByDefault(number);
    // cppcheck-suppress unreachableCode ; in case the default action returns
    _exit(128 + number);
}

struct sigaction handlerOf(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    return action;
}

// Stops with the terminal given back, by the default action; once
// continued, takes it again.
void stopThenTakeAgain(int number) {
    const int interrupted = errno;
    const bool wasShown = shared.shown != 0;
    leaveTerminal();
    actAsByDefault(number);  // stopped here until continued
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_BLOCK, &only, nullptr);
    const struct sigaction again = handlerOf(stopThenTakeAgain);
    sigaction(number, &again, nullptr);
    enterTerminal(wasShown);
    errno = interrupted;
}

// Each handled signal found at its default action gets its handler; any
// other is put back at once, as installing returns what was there.
void catchReadingSignals() {
    const struct sigaction leave = handlerOf(leaveOnSignal);
    const struct sigaction stop = handlerOf(stopThenTakeAgain);
    forEachHandled([&](int number) {
        sigaction(number, number == SIGTSTP ? &stop : &leave, &found[number]);
        caught[number] =
            (found[number].sa_flags & SA_SIGINFO) == 0 && found[number].sa_handler == SIG_DFL;
        if (!caught[number]) {
            sigaction(number, &found[number], nullptr);
        }
    });
}

void releaseReadingSignals() {
    forEachHandled([](int number) {
        if (caught[number]) {
            sigaction(number, &found[number], nullptr);
            caught[number] = false;
        }
    });
}

// 12345 as "12,345".
std::string withCommas(std::size_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// `text` cut to `columns` columns, one a character: it is ASCII but for
// the ellipsis.
std::string_view within(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U;
        if (starts && used++ == columns) {
            return text.substr(0, at);
        }
    }
    return text;
}

int milliseconds(std::chrono::steady_clock::duration span) {
    const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(span);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(rounded.count(), 0));
}

}  // namespace

ReadingTerminal::ReadingTerminal() : start_(Clock::now()) {}

ReadingTerminal::~ReadingTerminal() { giveBack(); }

void ReadingTerminal::wait(int fd, std::string_view text) {
    pollfd ready{fd, POLLIN, 0};
    if (!tried_) {
        if (poll(&ready, 1, 0) > 0) {
            return;  // the read says what it is
        }
        take();
        count(text);
    }
    for (;;) {
        const int n = poll(&ready, 1, msUntilDue());
        if (n == 0) {
            draw();
        } else if (n > 0 || errno != EINTR) {
            return;
        }
    }
}

void ReadingTerminal::read(std::string_view text) {
    if (!tried_) {
        if (Clock::now() - start_ < kMoment) {
            return;
        }
        take();  // bytes that keep coming, for longer than a moment
    }
    if (shared.here == 0) {
        return;
    }
    count(text);
    if (msUntilDue() == 0) {
        draw();
    }
}

void ReadingTerminal::giveBack() {
    if (shared.fd < 0) {
        return;
    }
    const int fd = shared.fd;
    {
        const Held held;
        leaveTerminal();
        releaseReadingSignals();
        shared.fd = -1;
        shared.here = 0;
        shared.length = 0;
    }
    close(fd);
}

void ReadingTerminal::take() {
    tried_ = true;
    const int fd = sessionTerminal();
    if (fd < 0) {
        return;
    }
    if (!inForeground(fd)) {
        close(fd);
        return;
    }
    const Held held;
    shared.fd = fd;
    catchReadingSignals();
    enterTerminal(false);
}

void ReadingTerminal::count(std::string_view text) {
    if (shared.here == 0 || text.size() <= counted_) {
        return;
    }
    const auto more =
        std::count(text.begin() + static_cast<std::ptrdiff_t>(counted_), text.end(), '\n');
    counted_ = text.size();
    if (more > 0) {
        lines_ += static_cast<std::size_t>(more);
        changed_ = true;
    }
}

void ReadingTerminal::draw() {
    drawn_ = Clock::now();
    everDrawn_ = true;
    changed_ = false;
    const std::string text =
        std::string(kReading) + withCommas(lines_) + (lines_ == 1 ? " line" : " lines");
    winsize size{};
    // Short of the last column, where the cursor would wait to wrap.
    const std::string_view fits = ioctl(shared.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
                                      ? within(text, size.ws_col - 1U)
                                      : std::string_view(text);
    std::string bytes;
    bytes.append(kReturn).append(kFormStart).append(fits).append(kFormEnd).append(kEraseRest);
    const Held held;
    if (shared.here == 0) {
        return;
    }
    shared.length = std::min(bytes.size(), sizeof shared.line);
    std::memcpy(shared.line, bytes.data(), shared.length);
    drawLine();
}

int ReadingTerminal::msUntilDue() const {
    if (shared.here == 0) {
        return -1;
    }
    if (!everDrawn_) {
        return milliseconds(start_ + kMoment - Clock::now());
    }
    if (changed_) {
        return milliseconds(drawn_ + kBetweenDraws - Clock::now());
    }
    return -1;
}

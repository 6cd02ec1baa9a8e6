#include "terminfo.h"

#include <gtest/gtest.h>

// term.h defines lower-case macros such as `lines` and `columns`; it stays
// in this file.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace terminfo {

std::optional<std::string> capability(const std::string& term, const char* name) {
    int error = 0;
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) {
        return std::nullopt;
    }
    std::vector<char> id(name, name + std::char_traits<char>::length(name) + 1);
    const char* value = tigetstr(id.data());
    std::optional<std::string> result;
    // (char*)-1 is how tigetstr says the name is not a string capability.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
        result = value;
    }
    del_curterm(cur_term);
    return result;
}

std::string xterm(const char* name) {
    const auto value = capability("xterm", name);
    EXPECT_TRUE(value) << "xterm has no " << name;
    return value.value_or("(xterm has no " + std::string(name) + ")");
}

std::optional<std::string> cursorTo(const std::string& term, int row, int column) {
    const std::optional<std::string> move = capability(term, "cup");
    if (!move) {
        return std::nullopt;
    }
    // Expanding the parameters needs no terminal set up.
    const char* bytes = tiparm(move->c_str(), row, column);
    return bytes != nullptr ? std::optional<std::string>(bytes) : std::nullopt;
}

std::string after(const std::string& out, const std::string& marker) {
    const auto at = out.rfind(marker);
    return at == std::string::npos ? std::string() : out.substr(at + marker.size());
}

bool leftOpen(const std::string& out, const char* opening, const char* closing) {
    return out.find(xterm(opening)) != std::string::npos &&
           after(out, xterm(opening)).find(xterm(closing)) == std::string::npos;
}

std::string afterEnd(const std::string& out, const std::string& term) {
    const auto show = capability(term, "cnorm");
    if (!show || out.rfind(*show) == std::string::npos) {
        return "(no show-cursor sequence)";
    }
    std::string rest = after(out, *show);
    // Each one the description has must be there, in this order: without
    // one the terminal is not given back whole.
    const std::pair<const char*, std::optional<std::string>> parts[] = {
        {"rmcup", capability(term, "rmcup")}, {"CR", "\r"}, {"rmkx", capability(term, "rmkx")}};
    for (const auto& [name, part] : parts) {
        if (!part) {
            continue;
        }
        if (rest.compare(0, part->size(), *part) != 0) {
            return std::string("(no ") + name + " after the show-cursor sequence)";
        }
        rest.erase(0, part->size());
    }
    return rest;
}

}  // namespace terminfo

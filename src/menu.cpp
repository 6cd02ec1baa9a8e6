#include "menu.h"

#include <iostream>
#include <string_view>

namespace {

// The selected prefix adds bold and blue to whatever rendition is in force,
// which after the previous line's closing reset is the normal one. The
// pointer is U+276F, spelled out in UTF-8 whatever the compiler's charset.
constexpr std::string_view kSelectedPrefix = "\033[1;34m\xE2\x9D\xAF ";
constexpr std::string_view kOtherPrefix = "\033[0m  ";
constexpr std::string_view kReset = "\033[0m";

}  // namespace

void printOptions(std::vector<std::string> options, int selected) {
    const int count = static_cast<int>(options.size());
    // One buffer for every line, carriage return and line feed included,
    // so that a line costs one insertion and no allocation of its own once
    // the longest has been seen; the flush then writes it in one piece.
    // Curses switches off the line feed's carriage return, so each line
    // brings the cursor back to the first column itself.
    // cppcheck-suppress variableScope ; out of the loop to keep its buffer
    std::string line;
    for (int i = 0; i < count; ++i) {
        line = '\r';
        line += i == selected ? kSelectedPrefix : kOtherPrefix;
        line += options[i];
        line += kReset;
        line += '\n';
        std::cout << line << std::flush;
    }
}

int wrap(int position, int low, int high) {
    if (position < low) {
        return high - 1;
    }
    if (position < high) {
        return position;
    }
    return low;
}

#include "menu.h"

#include <iostream>

namespace {

// The selected prefix adds bold and blue to whatever rendition is in force,
// which after the previous line's closing reset is the normal one. The
// pointer is U+276F, spelled out in UTF-8 whatever the compiler's charset.
constexpr const char* kSelectedPrefix = "\033[1;34m\xE2\x9D\xAF ";
constexpr const char* kOtherPrefix = "\033[0m  ";
constexpr const char* kReset = "\033[0m";

}  // namespace

void printOptions(std::vector<std::string> options, int selected) {
    const int count = static_cast<int>(options.size());
    for (int i = 0; i < count; ++i) {
        std::string line = i == selected ? kSelectedPrefix : kOtherPrefix;
        line += options[i];
        line += kReset;
        // Curses switches off the line feed's carriage return, so each line
        // brings the cursor back to the first column itself.
        std::cout << '\r' << line << std::endl;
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

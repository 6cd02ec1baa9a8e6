/*
 * Turns numbers into the report's text: callNumber sends whole numbers to grouped and the rest to
 * fixed, which also does the rounding for grouped.
 */
#include "format.h"

#include <cmath>
#include <cstdio>

namespace driver {

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string grouped(double value) {
    std::string digits = fixed(std::fabs(value), 0);
    // Right to left, so a comma never shifts a position still to come: 1234567 takes them at 4,
    // then at 1.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return (value <= -0.5 ? "-" : "") + digits;
}

std::string callNumber(double value) {
    const double hundredths = std::round(value * 100);
    if (std::fmod(hundredths, 100) == 0) {
        return grouped(value);
    }
    std::string text = fixed(hundredths / 100, 2);
    if (text.back() == '0') {
        text.pop_back();
    }
    return text;
}

}  // namespace driver

// The number formats of the report: fixed decimals, digits grouped by
// thousands, and counts of calls with no more decimals than they need.
#pragma once

#include <string>

namespace driver {

// `value` with exactly `decimals` decimals, rounded as printf rounds:
// fixed(2.345, 2) is "2.35" or "2.34", as the binary value lies.
std::string fixed(double value, int decimals);

// `value` rounded to a whole number, its digits grouped by thousands:
// 1234567.4 as "1,234,567", -1500 as "-1,500".
std::string grouped(double value);

// A number of calls with as few decimals as it needs, at most two: 1338 as
// "1,338", 27, 9.1, 0.02.
std::string callNumber(double value);

}  // namespace driver

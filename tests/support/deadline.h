// Every wait in the tests has a deadline, and all of them scale from one
// setting, PICKONE_TEST_DEADLINE_SCALE (a factor, 1 when unset), for slow or
// loaded machines. A passing test never comes near its deadline: the base
// values leave room for a loaded two-core machine running the sanitizer build.
#pragma once

#include <chrono>
#include <cstdlib>

namespace timing {

inline double scale() {
    const char* text = std::getenv("PICKONE_TEST_DEADLINE_SCALE");
    const double factor = text != nullptr ? std::atof(text) : 1.0;
    return factor > 0 ? factor : 1.0;
}

inline std::chrono::milliseconds scaled(std::chrono::milliseconds base) {
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(base.count()) * scale()));
}

}  // namespace timing

#include "subject.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace subject {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Why the program under test cannot be run; empty when it can.
std::string problem(const std::string& path) {
    if (path.empty()) {
        return "no pickone to test: set PICKONE_BINARY to its path "
               "(ctest gives the build's own in PICKONE_BUILT_BINARY)";
    }
    if (access(path.c_str(), X_OK) != 0) {
        std::string why = path + " is not an executable file";
        if (path.front() != '/') {
            why += " (seen from " + std::filesystem::current_path().string() +
                   ": give an absolute path)";
        }
        return why;
    }
    return {};
}

// A test that cannot find the program would otherwise fail on its own
// terms, far from the reason; and a run's report should say which copy it
// tested. The program ends at once, failed: a failed assertion here would
// have gtest report every test as skipped, which ctest counts as no failure.
class Check : public testing::Environment {
  public:
    void SetUp() override {
        const std::string path = binary();
        if (const std::string why = problem(path); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            std::exit(1);
        }
        std::printf("pickone under test: %s\n", path.c_str());
    }
};

// Registered before main(), in every test program that calls binary() and
// so links this file; gtest owns it.
[[maybe_unused]] testing::Environment* const check = testing::AddGlobalTestEnvironment(new Check);

}  // namespace

std::string binary() {
    const std::string chosen = variable("PICKONE_BINARY");
    return !chosen.empty() ? chosen : variable("PICKONE_BUILT_BINARY");
}

std::vector<std::string> command(const std::string& title,
                                 const std::vector<std::string>& options) {
    std::vector<std::string> args = {binary(), title};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

std::vector<std::string> fruit() { return command("Fruit", {"apple", "banana", "cherry"}); }

std::vector<std::string> numbered(int count, const std::string& stem) {
    std::vector<std::string> options;
    for (int i = 1; i <= count; ++i) {
        options.push_back(stem + std::to_string(i));
    }
    return options;
}

std::string lettered(std::size_t size) {
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

}  // namespace subject

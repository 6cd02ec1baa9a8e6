// The cost of drawing one frame's option lines, and how it grows with the
// list. Output goes to /dev/null at the descriptor, so what is timed is
// building the lines and the one write per line that their flush makes,
// not a terminal's speed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "menu.h"

namespace {

// Sends standard output to /dev/null while it lives, so that the
// benchmark's own report, written after the loop, still reaches the user.
class Silenced {
  public:
    Silenced() : saved_(dup(STDOUT_FILENO)) {
        std::cout.flush();
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~Silenced() {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    Silenced(const Silenced&) = delete;
    Silenced& operator=(const Silenced&) = delete;

  private:
    int saved_;
};

void printOptionsFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> options;
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        options.push_back("option " + std::to_string(i + 1));
        // carriage return, a prefix of 6 or 11 bytes, the text, reset, line feed
        bytes += 1 + 6 + options.back().size() + 4 + 1;
    }
    bytes += 5;  // the marked line's prefix is the longer one
    const int selected = count / 2;
    Silenced silenced;
    for (auto _ : state) {
        printOptions(options, selected);
    }
    state.SetItemsProcessed(state.iterations() * count);  // lines
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(printOptionsFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

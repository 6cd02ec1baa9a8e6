// Which pickone the end-to-end tests run, chosen when the test program
// runs: the one PICKONE_BINARY names when it is set (an installed copy, as a
// distribution's test runner checks it), otherwise the build's own, whose
// path CTest passes in PICKONE_BUILT_BINARY. One build of the suite can so
// test any copy of the program.
#pragma once

#include <string>
#include <vector>

namespace subject {

// The path of the program under test, as the variables give it; empty when
// neither is set. Before the first test a test program linked with this
// checks that the path names an executable file, and fails every test with
// the reason when it does not.
std::string binary();

// The command line that runs it with `title` and `options`.
std::vector<std::string> command(const std::string& title, const std::vector<std::string>& options);

// The command line of the menu most tests drive: the title "Fruit" and the
// options apple, banana and cherry. A function rather than a constant, so
// that binary() is read when a test runs, not while statics are made.
std::vector<std::string> fruit();

// `count` options: `stem` and a number, from 1 up.
std::vector<std::string> numbered(int count, const std::string& stem = "option ");

// A text of `size` bytes, the alphabet over and over: a long option whose
// every part can be told from the next.
std::string lettered(std::size_t size);

}  // namespace subject

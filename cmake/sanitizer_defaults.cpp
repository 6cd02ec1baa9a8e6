// Linked into every program of the sanitizer build, so that any run of it,
// from ctest or by hand, reports the same way.
//
// Each kind of finding ends a run with a status of its own, so that none can
// hide behind the program's own status 1. Curses keeps memory of its own that
// it never frees (for instance the screen it set up when the terminal
// description cannot be found): only leaks from inside the curses libraries
// are let through.

// The names are the sanitizer runtimes' own hooks, reserved as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

const char* __asan_default_options() { return "exitcode=86:detect_leaks=1:abort_on_error=0"; }

const char* __lsan_default_options() { return "exitcode=87:print_suppressions=0"; }

// libncurses matches the wide library (libncursesw) too.
const char* __lsan_default_suppressions() { return "leak:libtinfo.so\nleak:libncurses\n"; }

const char* __ubsan_default_options() { return "exitcode=88:halt_on_error=1:print_stacktrace=1"; }
}
// NOLINTEND(bugprone-reserved-identifier)

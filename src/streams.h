// Which terminal a session runs on, and putting it in place on the
// standard streams for the session.
//
// One terminal for the menu and the keys, so that the terminal curses puts
// into character-at-a-time mode is the one the keys are typed on. It is
// standard output's when that is a terminal; otherwise standard input's,
// then the controlling terminal (/dev/tty), then standard error's; a
// descriptor counts for the menu only where it can be written to. The keys
// come from it wherever a person at a terminal gives them: standard input
// is a terminal, or there is a controlling one, and always when standard
// input held the options. Otherwise (standard input a pipe or a file and
// no controlling terminal, as a script that feeds the keys may run it) they
// come from standard input as it is.
//
// The menu is drawn on standard output and the keys are read from standard
// input: takeTerminal() puts the terminal on each of them that holds
// something else (a pipe, a file, another terminal, a descriptor that
// cannot be read, or nothing), and giveTerminalBack() puts back what was
// there. A stream closed at start is closed again, and one that stays
// closed (standard error, say) is never filled in passing. Only with no
// terminal at all does everything stay where it is: the menu on standard
// output, the keys from standard input.
#pragma once

// What standard input was to the program before the session: it may hold
// the keys, or it held the options, all read, and the keys cannot come
// from it.
enum class Input { mayHoldKeys, heldTheOptions };

// Whether two terminal descriptors lead to the same terminal; the kernel
// names the device behind each, also behind /dev/tty. False where it
// cannot say (an emulator without TIOCGDEV).
[[nodiscard]] bool sameTerminal(int a, int b);

// Whether a session begun now would read the keys from its terminal,
// rather than from standard input as it is; nothing moves. Opens (and
// closes) /dev/tty only when neither standard output nor standard input
// holds a terminal to write to. With no descriptor left to open it, the
// answer is yes, and takeTerminal() then fails with the reason.
[[nodiscard]] bool keysFromTerminal(Input stdinWas);

// A descriptor of the terminal that a session begun now would run on, for
// the caller to close: above the standard streams (so that a closed one
// stays closed) and closed on exec. -1 when there is none, or no
// descriptor is left for it.
[[nodiscard]] int sessionTerminal();

// Puts the terminal in place (see above). Returns 0, or the errno of the
// step that failed when a terminal is there but cannot be used (no
// descriptor left, one that cannot be opened for reading); then nothing
// has moved.
[[nodiscard]] int takeTerminal(Input stdinWas);

// Puts back what takeTerminal() moved.
void giveTerminalBack();

// Everything pickone says, on standard output (the answers to --help and
// --version, "Nothing to do") or on standard error (why no choice was
// made), and the exit statuses that go with it.
#pragma once

#include "session.h"

// Exit statuses besides 0 and the signals'.
constexpr int kNoChoice = 1;
constexpr int kNothingToDo = -1;  // 255

// --help and --version.
void sayUsage();
void sayVersion();

// "Nothing to do", and where a person at a terminal sees it, after a
// title given alone (`titleAlone`), how to give the options.
void sayNothingToDo(bool titleAlone);

// The options could not be read, or made ready to show (ENOMEM).
void sayCannotRead(int error);
// There is no terminal to read the keys from, once standard input has
// given the options.
void sayNoKeys();
// Why the session could not begin.
void saySessionFailure(const SessionStart& start);

// Why the menu ended without a choice: the keys' input ended, the keys'
// terminal belongs to another job, or no memory was left to draw a frame.
void sayInputEnded();
void sayNotOurs();
void sayCannotShow();
// The choice was made, but could not be written.
void sayCannotWrite(int error);

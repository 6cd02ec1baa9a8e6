// What pickone writes and reads, spelled out once for the tests and the
// benchmark. These are kept apart from src/ on purpose: a wrong constant
// there must still fail.
#pragma once

#include <string>
#include <vector>

namespace expected {

// The bytes of a frame.
inline const std::string kHome = "\033[H";                       // ends every frame
inline const std::string kMarked = "\r\033[1;34m\xE2\x9D\xAF ";  // opens the marked line
inline const std::string kPlain = "\r\033[0m  ";                 // opens every other line
inline const std::string kLineEnd = "\033[0m\n";                 // closes every option line
inline const std::string kPointer = "\xE2\x9D\xAF";              // U+276F, as a screen shows it

// A run of shown forms (a control's ^[, a stray byte's M-^?, a code point's
// <U+200B>) in reverse video, ended by 27 alone so that the line's own
// rendition goes on around it.
inline const std::string kFormStart = "\033[7m", kFormEnd = "\033[27m";
inline std::string form(const std::string& forms) { return kFormStart + forms + kFormEnd; }

// The option lines of one frame, as the terminal receives them.
inline std::string optionLines(const std::vector<std::string>& options, int selected) {
    std::string bytes;
    for (std::size_t i = 0; i < options.size(); ++i) {
        bytes += static_cast<int>(i) == selected ? kMarked : kPlain;
        bytes += options[i] + kLineEnd;
    }
    return bytes;
}

// While the options are still coming: one line on the terminal, from its
// row's first column, in reverse video, with the count of lines read so far
// ("1 line", "12,345 lines"); drawn again as the count moves, and erased
// before the first frame.
inline const std::string kReadingStart = "\r\033[7mreading the options\xE2\x80\xA6 ";
inline const std::string kReadingErased = "\r\033[K";
inline std::string readingLine(const std::string& lines) {
    return kReadingStart + lines + "\033[27m\033[K";
}

// Whether the reading line is still on the terminal in `out`: drawn, and
// not erased after its last draw.
inline bool readingLineLeft(const std::string& out) {
    const std::size_t drawn = out.rfind(kReadingStart);
    return drawn != std::string::npos && out.find(kReadingErased, drawn) == std::string::npos;
}

// Keys as a terminal sends them.
inline const std::string kUp = "\033[A", kDown = "\033[B";
inline const std::string kUpApplication = "\033OA", kDownApplication = "\033OB";
inline const std::string kPageUp = "\033[5~", kPageDown = "\033[6~";
inline const std::string kEnter = "\r";  // curses reads it as a line feed
inline const std::string kCtrlC = "\x03", kCtrlBackslash = "\x1c", kCtrlZ = "\x1a";

// The program's own messages, with their line feeds.
inline const std::string kNothingToDo = "Nothing to do\n";
inline const std::string kInputEnded = "pickone: input ended before a choice was made\n";
inline const std::string kCannotWrite = "pickone: cannot write the choice: ";  // then the reason
inline const std::string kCannotUseTerminal = "pickone: cannot use the terminal: ";  // the same
inline const std::string kNotOurs =
    "pickone: cannot read the keys: the terminal belongs to another job\n";
inline const std::string kCannotReadOptions = "pickone: cannot read the options: ";  // the same
inline const std::string kNoTerminalForKeys =
    "pickone: cannot read the keys: there is no terminal\n";
// After "Nothing to do", for a title alone typed at a terminal.
inline const std::string kNoOptions =
    "pickone: no options; give them after the title, or on standard input (pickone --help)\n";

}  // namespace expected

# pickone::curses: the ncurses headers and libraries, for every target that
# uses curses. FindCurses sets variables only; this target carries them.
#
# The plain ncurses is taken where it is installed. A system with only the
# wide-character one (libncursesw, headers under ncursesw/) gets that: the
# program passes bytes through and needs nothing that differs between them.
set(CURSES_NEED_NCURSES TRUE)
find_library(PICKONE_PLAIN_NCURSES NAMES ncurses)
mark_as_advanced(PICKONE_PLAIN_NCURSES)
if(NOT PICKONE_PLAIN_NCURSES)
  set(CURSES_NEED_WIDE TRUE)
endif()
find_package(Curses REQUIRED)

add_library(pickone_curses INTERFACE)
add_library(pickone::curses ALIAS pickone_curses)
# FindCurses names the folder that holds ncursesw/; the sources include
# <curses.h>, which there may exist only inside it.
if(CURSES_NEED_WIDE AND EXISTS "${CURSES_INCLUDE_PATH}/ncursesw/curses.h")
  target_include_directories(pickone_curses INTERFACE "${CURSES_INCLUDE_PATH}/ncursesw")
endif()
target_include_directories(pickone_curses INTERFACE ${CURSES_INCLUDE_DIRS})
target_link_libraries(pickone_curses INTERFACE ${CURSES_LIBRARIES})

// The least a curses picker can do: enter curses mode as pickone does, put
// one line on the screen, wait for one key and leave. Its cost is the floor
// under every picker the benchmark measures.

#include <curses.h>

int main() {
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    addstr("curses floor: press a key\n");
    getch();  // its refresh is what puts the line on the screen
    endwin();
    return 0;
}

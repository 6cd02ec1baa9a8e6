#!/usr/bin/env bash
# The portable pickone on a system that has nothing else: started in a root
# that holds only the program, as the tarball has it, it shows the menu on
# a terminal (tmux), takes Down and Enter, prints the choice and leaves the
# terminal's modes as they were: for every terminal it carries a
# description of (CARRIED, the names separated by commas), with no terminfo
# in the root at all; and for xterm with a description of the machine's in
# one of the places where distributions keep their entries (or in a folder
# named by TERMINFO_DIRS), which is then used, not the program's own: that
# one sets the window's title as it hides the cursor. For a TERM that
# neither describes, pickone's own line on stderr, status 1 and not a byte
# written to the terminal.
# A program for another processor is run by EMULATOR (a static one, such
# as qemu-aarch64-static), which the root then holds beside it; "-": none.
#   root_test.sh TARBALL WORK_DIR EMULATOR CARRIED
set -euo pipefail
tarball=$1 work=$2 emulator=$3 carried=$4

skip() {
    echo "skipped: $*"
    exit 77
}

# Entering the root needs CAP_SYS_CHROOT: root has it, anyone else gets it
# in a user namespace of their own where the system allows those.
# env -i leaves no PATH, so the command goes by its full name.
if [ "$(id -u)" -eq 0 ] && chroot / true 2>/dev/null; then
    enter=("$(command -v chroot)")
elif unshare --user --map-root-user chroot / true 2>/dev/null; then
    enter=("$(command -v unshare)" --user --map-root-user "$(command -v chroot)")
else
    skip "entering a root of its own needs root or user namespaces, and neither works here"
fi
command -v tmux >/dev/null || skip "tmux is not installed (Debian: tmux)"

# What the root runs: the program, or the emulator with the program.
inside=(/pickone)
[ "$emulator" = - ] || inside=("/${emulator##*/}" /pickone)

# Every wait has this deadline in seconds, scaled as the suite's are.
limit=$(awk -v s="${PICKONE_TEST_DEADLINE_SCALE:-1}" 'BEGIN { if (s <= 0) s = 1; printf "%d", 10 * s + 0.999 }')

rm -rf "$work"
mkdir -p "$work"
tar -xzf "$tarball" -C "$work" --wildcards --strip-components=1 '*/pickone'
# The machine's description, compiled by tic into each root that has an
# entry, under its one name: an alias (Debian's xterm-debian) would be a
# second file. It is xterm's, but for the title it sets.
title=pickone-read-the-machines-entry
env -u TERMINFO -u TERMINFO_DIRS infocmp -x xterm |
    awk '!/^[#\t]/ && !named { print "xterm,"; named = 1; next } { print }' |
    sed "s/civis=\\\\E\\[?25l,/civis=\\\\E[?25l\\\\E]2;$title^G,/" >"$work/xterm.description"
grep -q "civis=.*$title" "$work/xterm.description" || {
    echo "FAIL the machine's xterm description has no civis=\\E[?25l to change"
    exit 1
}

# tmux's sockets, in a short path of their own (a socket's path is limited
# to about a hundred bytes); every server still running is ended at exit.
sockets=$(mktemp -d /tmp/pickone-root-XXXXXX)
cleanup() {
    for socket in "$sockets"/*; do
        [ ! -S "$socket" ] || tmux -S "$socket" kill-server 2>/dev/null || true
    done
    rm -rf "$sockets"
}
trap cleanup EXIT

# The screen without trailing blanks and empty first and last rows (a
# terminal that cannot move the cursor, dumb, draws at the bottom).
trimmed() {
    awk '{ sub(/ +$/, ""); row[NR] = $0; if ($0 != "") { last = NR; if (!first) first = NR } }
         END { for (i = first; i <= last; i++) print row[i] }'
}

menu='Fruit
❯ apple
  banana
  cherry'

# One row: the TERM, where the machine's entry is ("-": nowhere) and what
# the environment holds beside TERM ("-": nothing). Every terminal carried
# has a row of its own, without an entry.
#   name          TERM      entry in              environment
cases='
lib             xterm     /lib/terminfo         -
usrShare        xterm     /usr/share/terminfo   -
etc             xterm     /etc/terminfo         -
terminfoDirs    xterm     /opt/terms            TERMINFO_DIRS=/opt/terms
unknown         nosuch    -                     -
'
IFS=, read -r -a carried_names <<<"$carried"
for term in "${carried_names[@]}"; do
    cases+="carried-$term $term - -"$'\n'
done
unknown_line="pickone: no description of the terminal TERM=nosuch; set TERM to one that pickone carries (${carried//,/, }), or install the machine's terminal descriptions (Debian: ncurses-base, ncurses-term)"

failed=0
run_case() {
    local name=$1 term=$2 entry=$3 environment=$4
    local dir=$work/$name
    local root=$dir/root socket=$sockets/$name
    local problems=() expected_files=pickone
    mkdir -p "$root"
    cp "$work/pickone" "$root/pickone"
    if [ "$emulator" != - ]; then
        cp "$emulator" "$root/"
        expected_files+=$'\n'"${emulator##*/}"
    fi
    if [ "$entry" != - ]; then
        # tic writes to ~/.terminfo instead when the folder is not there.
        mkdir -p "$root$entry"
        env -u TERMINFO tic -x -o "$root$entry" "$work/xterm.description"
        expected_files+=$'\n'"${entry#/}/x/xterm"
    fi
    [ "$environment" = - ] && environment=
    local files
    files=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    expected_files=$(LC_ALL=C sort <<<"$expected_files")
    if [ "$files" != "$expected_files" ]; then
        echo "FAIL $name: the root holds $(echo $files), not $(echo $expected_files)"
        failed=1
        return
    fi

    # The window's shell waits at the gate until its output is being
    # recorded, runs pickone in the root, keeps its status and the modes,
    # and shows the status last: everything before that line has reached
    # the screen once it shows.
    mkfifo "$dir/gate"
    {
        printf 'read -r _ < %q\n' "$dir/gate"
        printf 'stty -g > %q\n' "$dir/modes.before"
        printf 'env -i TERM=%q %s ' "$term" "$environment"
        printf '%q ' "${enter[@]}" "$root" "${inside[@]}"
        printf 'Fruit apple banana cherry 2> %q\n' "$dir/errors"
        printf 'status=$?\n'
        printf 'stty -g > %q\n' "$dir/modes.after"
        printf 'echo "-- status $status"\n'
        # The window stays until the server is ended.
        printf 'exec sleep 600\n'
    } >"$dir/window.sh"
    tm() { env -u TMUX -u TERMINFO -u TERMINFO_DIRS LC_ALL=C.UTF-8 TERM=xterm \
               tmux -u -S "$socket" -f /dev/null "$@"; }
    tm new-session -d -x 80 -y 24 "sh $(printf %q "$dir/window.sh")"
    tm pipe-pane -o "cat > $(printf %q "$dir/terminal")"
    timeout "$limit" sh -c 'echo go > "$1"' _ "$dir/gate"

    # Waits until the screen shows the menu or the status line.
    local screen end=$((SECONDS + limit))
    until screen=$(tm capture-pane -p | trimmed) &&
          { [ "$screen" = "$menu" ] || [[ $screen == *"-- status "* ]]; }; do
        [ $SECONDS -lt $end ] || break
        sleep 0.05
    done
    if [ "$term" != nosuch ]; then
        if [ "$screen" = "$menu" ]; then
            tm send-keys Down Enter
        else
            problems+=("no menu")
        fi
        until screen=$(tm capture-pane -p | trimmed) && [[ $screen == *"-- status "* ]]; do
            [ $SECONDS -lt $end ] || break
            sleep 0.05
        done
        # A terminal with a screen of its own for programs gives the shell's
        # back; on any other the menu stays beside the choice.
        [[ $'\n'$screen$'\n' == *$'\nbanana\n-- status 0\n'* ]] ||
            problems+=("not the choice and status 0")
        [ ! -s "$dir/errors" ] || problems+=("messages on stderr")
        if [ "$entry" != - ] && ! grep -qF $'\e]2;'"$title"$'\a' "$dir/terminal"; then
            problems+=("the machine's entry was not used")
        fi
    else
        [ "$(cat "$dir/errors")" = "$unknown_line" ] || problems+=("not pickone's line")
        # The recorder may lag behind the screen by a moment.
        until grep -q -- '-- status' "$dir/terminal" 2>/dev/null || [ $SECONDS -ge $end ]; do
            sleep 0.05
        done
        [ "$(cat "$dir/terminal")" = $'-- status 1\r' ] ||
            problems+=("not status 1 alone on the terminal")
    fi
    cmp -s "$dir/modes.before" "$dir/modes.after" || problems+=("the terminal's modes changed")
    tm kill-server

    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok   $name"
        return
    fi
    failed=1
    echo "FAIL $name: $(printf '%s; ' "${problems[@]}")"
    echo "  screen:"
    sed 's/^/    |/' <<<"$screen"
    echo "  stderr: $(cat "$dir/errors" 2>/dev/null)"
    echo "  terminal got: $(od -An -c "$dir/terminal" 2>/dev/null | head -c 600)"
}

while read -r name term entry environment; do
    if [ -n "$name" ]; then
        run_case "$name" "$term" "$entry" "$environment"
    fi
done <<<"$cases"
exit $failed

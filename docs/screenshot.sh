#!/usr/bin/env bash
# Takes docs/menu.png: the Fruit menu of build/pickone in xterm on a virtual
# X display, after one press of Down. Only for the README; it needs xvfb,
# xterm, xdotool and imagemagick, which nothing else here does.
set -euo pipefail
cd "$(dirname "$0")/.."
fifo=$(mktemp -u) && mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb"; rm -f "$fifo"' EXIT
read -r display <"$fifo"
export DISPLAY=:$display LC_ALL=C.UTF-8

xterm -fa 'DejaVu Sans Mono' -fs 15 -geometry 30x5 -bg '#1d1f21' -fg '#e0e0e0' \
      -b 12 -title pickone-shot \
      -e build/pickone Fruit apple banana cherry &
window=$(xdotool search --sync --name pickone-shot | head -n 1)
xdotool windowfocus --sync "$window"
sleep 1
xdotool key Down
sleep 1
import -window "$window" docs/menu.png
xdotool key Return

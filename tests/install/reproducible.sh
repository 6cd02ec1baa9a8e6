#!/usr/bin/env bash
# Two clones of the committed HEAD, in folders of other names and depths,
# packed by `./dev package` under different umasks and time zones, give the
# same .deb byte for byte. CI runs it; so can you, from the repository:
#   tests/install/reproducible.sh [WORK_DIR]
set -euo pipefail
source=$(git rev-parse --show-toplevel)
commit=$(git -C "$source" rev-parse HEAD)
if [ $# -ge 1 ]; then
    work=$1
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
rm -rf "$work/one" "$work/second"

pack() {
    local clone=$1 mask=$2 zone=$3
    git clone -q --no-local --no-checkout "$source" "$clone"
    git -C "$clone" checkout -q "$commit"
    (cd "$clone" && umask "$mask" && TZ=$zone ./dev package >/dev/null)
    local debs=("$clone"/build/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no package in $clone/build" >&2; exit 1; }
    deb=${debs[0]}
}
pack "$work/one/pickone" 022 UTC
first=$deb
pack "$work/second/a/b/pickone-copy" 077 Pacific/Auckland
second=$deb

if cmp "$first" "$second"; then
    echo "reproducible: ${first#"$work"/} and ${second#"$work"/} are the same $(stat -c %s "$first") bytes"
else
    echo "reproducible: the packages differ (diffoscope shows where)" >&2
    exit 1
fi

#!/usr/bin/env bash
# Two clones of the committed HEAD, in folders of other names and depths,
# packed by `./dev package` and `./dev portable` under different umasks and
# time zones, give the same .deb and the same portable tarball, byte for
# byte. CI runs it; so can you, from the repository:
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

# The one file matching PATTERN in the clone, in $found.
one() {
    local matches=($1)
    [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || { echo "not one $1" >&2; exit 1; }
    found=${matches[0]}
}

pack() {
    local clone=$1 mask=$2 zone=$3
    git clone -q --no-local --no-checkout "$source" "$clone"
    git -C "$clone" checkout -q "$commit"
    (cd "$clone" && umask "$mask" && TZ=$zone ./dev package >/dev/null &&
         TZ=$zone ./dev portable >/dev/null)
    one "$clone/build/*.deb"
    deb=$found
    one "$clone/build-portable/*.tar.gz"
    tarball=$found
}
pack "$work/one/pickone" 022 UTC
first=("$deb" "$tarball")
pack "$work/second/a/b/pickone-copy" 077 Pacific/Auckland
second=("$deb" "$tarball")

failed=0
for i in 0 1; do
    if cmp "${first[i]}" "${second[i]}"; then
        echo "reproducible: ${first[i]#"$work"/} and ${second[i]#"$work"/} are the same $(stat -c %s "${first[i]}") bytes"
    else
        echo "reproducible: ${first[i]##*/} differs between the clones (diffoscope shows where)" >&2
        failed=1
    fi
done
exit $failed

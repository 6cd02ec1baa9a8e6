#!/usr/bin/env bash
# Two clones of the committed HEAD, in folders of other names and depths,
# packed under different umasks and time zones, give the same files, byte
# for byte: the .deb of `./dev package` and the tarball of `./dev portable`,
# or with `release`, every tarball and package of `./dev release` and its
# SHA256SUMS.
# CI runs it both ways; so can you, from the repository:
#   tests/install/reproducible.sh [release] [WORK_DIR]
set -euo pipefail
what=portable
if [ "${1:-}" = release ]; then
    what=release
    shift
fi
source=$(git rev-parse --show-toplevel)
commit=$(git -C "$source" rev-parse HEAD)
if [ $# -ge 1 ]; then
    work=$1
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
rm -rf "$work/one" "$work/second"

# The files matching each pattern in the clone, in $found; none fails.
collect() {
    local pattern matches
    found=()
    for pattern in "$@"; do
        matches=($pattern)
        [ -f "${matches[0]}" ] || { echo "nothing matches $pattern" >&2; exit 1; }
        found+=("${matches[@]}")
    done
}

pack() {
    local clone=$1 mask=$2 zone=$3
    git clone -q --no-local --no-checkout "$source" "$clone"
    git -C "$clone" checkout -q "$commit"
    if [ $what = release ]; then
        (cd "$clone" && umask "$mask" && TZ=$zone ./dev release >/dev/null)
        collect "$clone/build-release/*.tar.gz" "$clone/build-release/*.deb" \
            "$clone/build-release/SHA256SUMS"
    else
        (cd "$clone" && umask "$mask" && TZ=$zone ./dev package >/dev/null &&
             TZ=$zone ./dev portable >/dev/null)
        collect "$clone/build/*.deb" "$clone/build-portable/*.tar.gz"
    fi
}
pack "$work/one/pickone" 022 UTC
first=("${found[@]}")
pack "$work/second/a/b/pickone-copy" 077 Pacific/Auckland
second=("${found[@]}")
if [ ${#first[@]} -ne ${#second[@]} ]; then
    echo "reproducible: the clones packed ${#first[@]} and ${#second[@]} files" >&2
    exit 1
fi

failed=0
for i in "${!first[@]}"; do
    if cmp "${first[i]}" "${second[i]}"; then
        echo "reproducible: ${first[i]#"$work"/} and ${second[i]#"$work"/} are the same $(stat -c %s "${first[i]}") bytes"
    else
        echo "reproducible: ${first[i]##*/} differs between the clones (diffoscope shows where)" >&2
        failed=1
    fi
done
exit $failed

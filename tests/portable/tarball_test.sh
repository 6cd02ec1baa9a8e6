#!/usr/bin/env bash
# The portable tarball: named for the version and the processor, one folder
# of that name holding exactly the program, the manual page, CHANGELOG.md,
# LICENSE and README.md, in byte order, owned by 0:0 with modes that do not follow the
# packer's umask, one time stamp for all (SOURCE_DATE_EPOCH's when it is
# set), a gzip -9n header; the program in it stripped, still static (and
# position-independent where PIE is ON) for MACHINE, hardened, and running,
# under EMULATOR where that is not "-".
#   tarball_test.sh TARBALL WORK_DIR VERSION SOURCE_DIR PAGE CMAKE CHECK_SCRIPT READELF
#                   ARCH MACHINE PIE EMULATOR
set -euo pipefail
tarball=$1 work=$2 version=$3 source=$4 page=$5 cmake=$6 check=$7 readelf=$8
arch=$9 machine=${10} pie=${11} emulator=${12}
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() { echo "$*"; failed=1; }

name=pickone-$version-$arch-linux
[ "$(basename "$tarball")" = "$name.tar.gz" ] || fail "tarball named $(basename "$tarball"), not $name.tar.gz"

# gzip -n leaves the name flag and the time stamp out of the header; -9 is
# marked in its extra-flags byte.
header=$(od -An -tx1 -N9 "$tarball" | tr -d ' \n')
[ "$header" = 1f8b08000000000002 ] || fail "not a gzip -9n header: $header"

expected="drwxr-xr-x 0/0 $name/
-rw-r--r-- 0/0 $name/CHANGELOG.md
-rw-r--r-- 0/0 $name/LICENSE
-rw-r--r-- 0/0 $name/README.md
-rwxr-xr-x 0/0 $name/pickone
-rw-r--r-- 0/0 $name/pickone.1"
listing=$(TZ=UTC tar --numeric-owner --full-time -tvzf "$tarball")
actual=$(awk '{ print $1, $2, $NF }' <<<"$listing")
if [ "$actual" != "$expected" ]; then
    echo "entries in archive order, with mode and owner (-expected +actual):"
    diff -u <(echo "$expected") <(echo "$actual") || true
    failed=1
fi
stamps=$(awk '{ print $4, $5 }' <<<"$listing" | sort -u)
[ "$(wc -l <<<"$stamps")" -eq 1 ] || fail "more than one time stamp: $(echo $stamps)"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    epoch=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T')
    [ "$stamps" = "$epoch" ] || fail "time stamp $stamps, not SOURCE_DATE_EPOCH's $epoch"
fi

tar -xzf "$tarball" -C "$work"
folder=$work/$name
cmp -s "$folder/LICENSE" "$source/LICENSE" || fail "LICENSE differs from the source tree's"
cmp -s "$folder/CHANGELOG.md" "$source/CHANGELOG.md" || fail "CHANGELOG.md differs from the source tree's"
cmp -s "$folder/README.md" "$source/docs/tarball-README.md" ||
    fail "README.md is not docs/tarball-README.md"
# Every link of that README leads to a file in the folder: none into the
# source tree, which the user of the tarball does not have.
while read -r link; do
    [ -e "$folder/$link" ] || fail "README.md links to $link, which the tarball does not hold"
done < <(grep -oE '\]\([^)]*\)' "$folder/README.md" | sed -E 's/^\]\((.*)\)$/\1/')
cmp -s "$folder/pickone.1" "$page" || fail "pickone.1 is not the built manual page"

binary=$folder/pickone
"$cmake" -DBINARY="$binary" -DREADELF="$readelf" -DMACHINE="$machine" -DPIE="$pie" -P "$check" ||
    fail "the packed pickone is not a hardened static executable for $machine"
! "$readelf" -SW "$binary" 2>/dev/null | grep -q '\.symtab' || fail "the packed pickone is not stripped"
run=("$binary")
[ "$emulator" = - ] || run=("$emulator" "$binary")
if [ -x "$binary" ]; then
    status=0
    out=$("${run[@]}") || status=$?
    [ "$out" = "Nothing to do" ] && [ "$status" -eq 255 ] ||
        fail "packed pickone without arguments: status $status, output '$out'"
fi
exit $failed

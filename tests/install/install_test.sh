#!/usr/bin/env bash
# `cmake --install` with a prefix and DESTDIR puts exactly the executable and
# the manual page under DESTDIR/prefix: a missing or an extra file fails.
#   install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
root=$work/destdir

DESTDIR=$root cmake --install "$build" --prefix /opt/pickone >"$work/install.log"

expected='opt/pickone/bin/pickone
opt/pickone/share/man/man1/pickone.1'
actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    echo "installed files (-expected +actual):"
    diff -u <(echo "$expected") <(echo "$actual") || true
    exit 1
fi

# The installed page is the configured one, and the program runs from its
# new place.
cmp "$build/docs/pickone.1" "$root/opt/pickone/share/man/man1/pickone.1"
status=0
out=$("$root/opt/pickone/bin/pickone") || status=$?
if [ "$out" != "Nothing to do" ] || [ "$status" -ne 255 ]; then
    echo "installed pickone without arguments: status $status, output '$out'"
    exit 1
fi

#!/usr/bin/env bash
# `cpack -G DEB` makes a package that holds the executable and the manual
# page compressed as Debian does (gzip -9n), with its fields filled in and a
# dependency on the ncurses libraries the binary links.
#   package_test.sh BUILD_DIR WORK_DIR VERSION MAINTAINER
set -euo pipefail
build=$1 work=$2 version=$3 maintainer=$4
rm -rf "$work"
mkdir -p "$work"

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
debs=("$work"/*.deb)
deb=${debs[0]}
echo "package: $deb"
failed=0
fail() { echo "$*"; failed=1; }

[ ${#debs[@]} -eq 1 ] || fail "expected one package, found: ${debs[*]}"
[ "$(dpkg-deb -f "$deb" Package)" = pickone ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
# A one-line summary and at least one line of long description.
description=$(dpkg-deb -f "$deb" Description)
[ "$(echo "$description" | wc -l)" -ge 2 ] && [ -n "$(echo "$description" | head -n1)" ] ||
    fail "Description: $description"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libncurses6 libtinfo6; do
    [[ ", $depends," =~ ,\ $lib[\ ,] ]] || fail "Depends lacks $lib: $depends"
done

expected='./usr/bin/pickone
./usr/share/man/man1/pickone.1.gz'
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    echo "files in the package (-expected +actual):"
    diff -u <(echo "$expected") <(echo "$actual") || true
    failed=1
fi

dpkg-deb -x "$deb" "$work/root"
gz=$work/root/usr/share/man/man1/pickone.1.gz
if [ -f "$gz" ]; then
    # gzip -n leaves the name flag and the time stamp out of the header.
    header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
    [ "$header" = 1f8b080000000000 ] || fail "not a gzip -n header: $header"
    gzip -dc "$gz" | cmp - "$build/docs/pickone.1" || fail "the compressed page is not the manual page"
fi
status=0
out=$("$work/root/usr/bin/pickone") || status=$?
[ "$out" = "Nothing to do" ] && [ "$status" -eq 255 ] ||
    fail "packaged pickone without arguments: status $status, output '$out'"
exit $failed

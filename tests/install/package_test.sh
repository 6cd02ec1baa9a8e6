#!/usr/bin/env bash
# `cpack -G DEB` makes a package that holds the executable, the manual page,
# the changelog and CHANGELOG.md compressed as Debian does (gzip -9n) and
# the copyright file, each with the mode and owner dpkg expects whatever the packer's
# umask, with its fields filled in and a dependency on the package of every
# shared library the binary links.
#   package_test.sh BUILD_DIR WORK_DIR VERSION MAINTAINER LICENSE CHANGELOG
set -euo pipefail
build=$1 work=$2 version=$3 maintainer=$4 license=$5 changes=$6
rm -rf "$work"
mkdir -p "$work"

# A umask that would leave 0700 directories behind if the package took its
# modes from it.
if ! (umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work") >"$work/cpack.log" 2>&1; then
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

expected='drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/pickone
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/pickone/
-rw-r--r-- root/root ./usr/share/doc/pickone/CHANGELOG.md.gz
-rw-r--r-- root/root ./usr/share/doc/pickone/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/pickone/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/pickone.1.gz'
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{ print $1, $2, $NF }' | LC_ALL=C sort -k 3)
if [ "$actual" != "$expected" ]; then
    echo "entries in the package, with mode and owner (-expected +actual):"
    diff -u <(echo "$expected") <(echo "$actual") || true
    failed=1
fi

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/pickone
# gzip -n leaves the name flag and the time stamp out of the header; -9 is
# marked in its extra-flags byte.
for gz in "$work/root/usr/share/man/man1/pickone.1.gz" "$doc/changelog.gz" "$doc/CHANGELOG.md.gz"; do
    [ -f "$gz" ] || continue
    header=$(od -An -tx1 -N9 "$gz" | tr -d ' \n')
    [ "$header" = 1f8b08000000000002 ] || fail "not a gzip -9n header in ${gz#"$work"/root}: $header"
done
if [ -f "$work/root/usr/share/man/man1/pickone.1.gz" ]; then
    gzip -dc "$work/root/usr/share/man/man1/pickone.1.gz" | cmp - "$build/docs/pickone.1" ||
        fail "the compressed page is not the manual page"
fi
if [ -f "$doc/changelog.gz" ]; then
    top=$(gzip -dc "$doc/changelog.gz" | head -n 1)
    [[ $top == "pickone ($version) "* ]] || fail "the changelog's last entry is not $version: $top"
fi
if [ -f "$doc/CHANGELOG.md.gz" ]; then
    gzip -dc "$doc/CHANGELOG.md.gz" | cmp - "$changes" || fail "CHANGELOG.md.gz is not CHANGELOG.md"
    grep -q "^## \\[$version\\] " "$changes" || fail "CHANGELOG.md has no section for $version"
fi
# Machine-readable, and the licence as LICENSE states it: the paragraph's
# lines lose their one-space indent, " ." stands for an empty line.
if [ -f "$doc/copyright" ]; then
    head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright: not in the machine-readable format: $(head -n 1 "$doc/copyright")"
    paragraph=$(sed -n '/^License: Expat$/,$ { /^License:/d; p }' "$doc/copyright")
    # A line that is empty or only blank would end the paragraph.
    ! grep -qv '^ .*[^ ]' <<<"$paragraph" || fail "copyright: the licence has an empty or unindented line"
    terms=$(sed 's/^ //; s/^\.$//' <<<"$paragraph")
    [ "$terms" = "$(sed -n '/^Permission is hereby granted/,$p' "$license")" ] ||
        fail "copyright: the Expat licence text differs from LICENSE"
fi

# Depends names the package of every library the binary needs (dpkg-shlibdeps
# at work), curses among them, and nothing else.
binary=$work/root/usr/bin/pickone
needed=()
for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
    # "soname => path", or the path alone for the dynamic loader.
    path=$(ldd "$binary" | awk -v soname="$soname" '
        $1 == soname { print $3 } substr($1, length($1) - length(soname)) == "/" soname { print $1 }')
    # With /lib a link to /usr/lib, dpkg knows each file by one of the two.
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr${path#/usr}" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null) ||
        { fail "no package owns $soname ($path)"; continue; }
    needed+=("${owner%%:*}")
done
from_binary=$(printf '%s\n' "${needed[@]}" | LC_ALL=C sort -u)
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort -u)
[ "$depends" = "$from_binary" ] ||
    fail "Depends: $(dpkg-deb -f "$deb" Depends); the binary needs: $(echo $from_binary)"
grep -q '^libncurses' <<<"$from_binary" || fail "the binary links no curses library: $(echo $from_binary)"

status=0
out=$("$binary") || status=$?
[ "$out" = "Nothing to do" ] && [ "$status" -eq 255 ] ||
    fail "packaged pickone without arguments: status $status, output '$out'"
exit $failed

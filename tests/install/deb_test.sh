#!/usr/bin/env bash
# A Debian package of pickone for one architecture, as `./dev package ARCH`
# makes it, natively or cross-built: its file name and Architecture are
# ARCH's, its program is built for ARCH's processor, its Depends names
# exactly the packages of ARCH that hold the shared libraries the program
# needs (dpkg-shlibdeps run for that architecture), ncurses among them, and
# lintian finds nothing in it above an informational tag. The libraries of
# ARCH must be installed here (libncurses-dev:ARCH brings them).
#   deb_test.sh DEB ARCH
set -euo pipefail
deb=$1 arch=$2
failed=0
fail() { echo "$*"; failed=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What readelf names the processor of each architecture's programs.
case $arch in
    amd64) machine='Advanced Micro Devices X86-64' ;;
    arm64) machine=AArch64 ;;
    armhf) machine=ARM ;;
    i386) machine='Intel 80386' ;;
    *) echo "deb_test.sh: no processor known for the architecture $arch"; exit 2 ;;
esac
# dpkg-architecture warns that this machine's compiler is for another one.
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)

echo "package: $deb"
[[ ${deb##*/} == pickone_*_"$arch".deb ]] || fail "file name: ${deb##*/}"
field=$(dpkg-deb -f "$deb" Architecture)
[ "$field" = "$arch" ] || fail "Architecture: $field"

dpkg-deb -x "$deb" "$work/root"
binary=$work/root/usr/bin/pickone
header=$(readelf -h "$binary")
found=$(sed -n 's/^ *Machine: *//p' <<<"$header")
[ "$found" = "$machine" ] || fail "usr/bin/pickone is for $found, not $machine"
# armel, soft-float, has the same ELF machine as armhf.
[ "$arch" != armhf ] || grep -q 'hard-float ABI' <<<"$header" ||
    fail "usr/bin/pickone is not built for the hard-float ABI: $(grep Flags <<<"$header")"

# The package of ARCH that holds each library the program needs, as dpkg
# knows it: "libncurses6:arm64: /lib/aarch64-linux-gnu/libncurses.so.6"
# (with /lib a link to /usr/lib, a file is known by one of the two).
needed=()
for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    owner=$(dpkg -S "/lib/$multiarch/$soname" 2>/dev/null ||
            dpkg -S "/usr/lib/$multiarch/$soname" 2>/dev/null) ||
        { fail "no package of $arch installed here holds $soname"; continue; }
    owner=${owner%%: *}
    # dpkg names the architecture of a package that can be installed for
    # several at once (Multi-Arch: same), as every library here can.
    [[ $owner == *:"$arch" || $owner != *:* ]] || fail "$soname is in $owner, not in a package of $arch"
    needed+=("${owner%%:*}")
done
from_binary=$(printf '%s\n' "${needed[@]}" | LC_ALL=C sort -u)
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort -u)
[ "$depends" = "$from_binary" ] ||
    fail "Depends: $(dpkg-deb -f "$deb" Depends); the program needs: ${from_binary//$'\n'/ }"
grep -q '^libncurses' <<<"$from_binary" || fail "the program links no curses library: ${from_binary//$'\n'/ }"

# Informational tags stay (Debian's own dh_strip would drop the .comment
# section that CPack's strip leaves); anything above them fails. lintian
# says on stderr that it should not run as root.
if ! lintian --pedantic --fail-on error,warning,pedantic "$deb" >"$work/lintian" 2>"$work/lintian.errors"; then
    fail "lintian --pedantic:"
    cat "$work/lintian" "$work/lintian.errors"
fi
[ $failed -ne 0 ] || echo "package: $arch, for $machine, Depends: $(dpkg-deb -f "$deb" Depends); lintian finds nothing"
exit $failed

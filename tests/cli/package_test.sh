#!/bin/sh
# Builds the Debian package with CPack, checks what it declares and holds, unpacks it with
# dpkg-deb into a temporary folder and runs the disk from there: the command finds its disk
# and programs beside itself, wherever the package was unpacked.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
cd "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1 || { cat cpack.log; fail "cpack failed"; }
deb=$(ls out/*.deb)
dpkg-deb --field "$deb" Package | grep -qx tutorial-disk || fail "package name"
dpkg-deb --field "$deb" Depends | grep -q 'libtinfo' || fail "tinfo not declared: $(dpkg-deb --field "$deb" Depends)"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "libc not declared"
dpkg-deb -x "$deb" root
[ "$(ls root/usr/bin)" = tutorial-disk ] || fail "usr/bin holds more than the command"
test -x root/usr/libexec/tutorial-disk/noughts
test -f root/usr/share/man/man1/tutorial-disk.1.gz
zcat root/usr/share/man/man1/tutorial-disk.1.gz | grep -q '^\.TH TUTORIAL-DISK 1' || fail "man page"
root/usr/bin/tutorial-disk --version | grep -q '^tutorial-disk [0-9]' || fail "--version"
screen=$(printf '92\n ' | root/usr/bin/tutorial-disk || true)
printf '%s\n' "$screen" | grep -q 'Enter a number at the MAIN MENU' || fail "the unpacked disk did not show its file list"
# A program by name, from the unpacked disk.
printf '99\n' | root/usr/bin/tutorial-disk
out=$(printf '1\n' | root/usr/bin/tutorial-disk sumto100)
printf '%s\n' "$out" | grep -q '5050' || fail "sumto100 by name: $out"

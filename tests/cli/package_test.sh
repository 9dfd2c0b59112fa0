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

# The package as Debian's checker sees it: no errors (a copyright file, a changelog, a real
# mail domain, description lines within 80 columns).
if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >lintian.log 2>&1 || true
    if grep -q '^E: ' lintian.log; then cat lintian.log; fail "lintian reports errors"; fi
    if grep -q 'extended-description-line-too-long' lintian.log; then fail "description lines"; fi
else
    fail "lintian is not installed (tools/ensure-packages installs it)"
fi
grep -q 'MIT' root/usr/share/doc/tutorial-disk/copyright || fail "the copyright file names no licence"
zcat root/usr/share/doc/tutorial-disk/changelog.gz | head -n 1 | grep -q "^tutorial-disk ($(dpkg-deb --field "$deb" Version))" || fail "changelog"
test -f root/usr/share/doc/tutorial-disk/README.md || fail "no README in the package's documents"
test -f root/usr/share/doc/tutorial-disk/docs/listing-language.md || fail "no docs/ in the package's documents"
# Installed-Size as the files take (each file in whole KiB, a link or folder one), not the
# links' targets counted again.
declared=$(dpkg-deb --field "$deb" Installed-Size)
taken=$(find root -mindepth 1 \( -type l -o -type d \) -printf 'entry\n' -o -type f -printf '%s\n' |
    awk '{ k += $1 == "entry" ? 1 : int(($1 + 1023) / 1024) } END { print k }')
[ "$declared" -ge $((taken * 95 / 100)) ] && [ "$declared" -le $((taken * 105 / 100 + 4)) ] ||
    fail "Installed-Size $declared, but the files take $taken KiB"
# The manual page formats without a warning and says what a user needs (a few of its points).
zcat root/usr/share/man/man1/tutorial-disk.1.gz >man.1
warnings=$(MANWIDTH=80 man -l man.1 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "the manual page: $warnings"
for point in '80 x 24' 'TERM' 'Ctrl-Z' 'kill \\-TSTP' 'run \\-\\-check' 'headless' 'EXIT STATUS' \
    '255' '101' 'SEE ALSO' 'LC_ALL' '\\-\\-list'; do
    grep -q -- "$point" man.1 || fail "the manual page does not say $point"
done

#!/bin/sh
# Installs the build under a fresh prefix and starts the disk from there with its command:
# only tutorial-disk in bin/, the programs in libexec/tutorial-disk, the disk with its links
# into libexec in share/tutorial-disk, the manual page in share/man/man1.
set -eu
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
fail() { echo "$*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(ls "$prefix/bin")" = tutorial-disk ] || fail "bin/ holds more than the command: $(ls "$prefix/bin")"
test -x "$prefix/libexec/tutorial-disk/displayer"
test -x "$prefix/libexec/tutorial-disk/noughts"
for n in 01 07 25; do
    test -x "$prefix/share/tutorial-disk/EXAM$n.EXE"
    test -f "$prefix/share/tutorial-disk/EXAM$n.PAS"
done
case $(readlink "$prefix/share/tutorial-disk/EXAM23.EXE") in
    ../../libexec/tutorial-disk/noughts) ;;
    *) fail "EXAM23.EXE does not point into libexec" ;;
esac
test ! -e "$prefix/share/tutorial-disk/EXAM26.EXE"
test -f "$prefix/share/tutorial-disk/FileList.doc"
test -f "$prefix/share/tutorial-disk/Address.Dat"
test -f "$prefix/share/man/man1/tutorial-disk.1.gz"
# Headless: 92 shows the list of programs from the installed disk; the input ends there.
screen=$(printf '92\n ' | "$prefix/bin/tutorial-disk" || true)
printf '%s\n' "$screen" | grep -q 'Enter a number at the MAIN MENU' || fail "the installed disk did not show its file list"
printf '99\n' | "$prefix/bin/tutorial-disk"

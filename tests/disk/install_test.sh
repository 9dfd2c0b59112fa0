#!/bin/sh
# Installs the build under a fresh prefix and starts the disk from there with its command:
# the programs in bin/, the disk with its links in share/tutorial-disk.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/tutorial-disk"
test -x "$prefix/bin/displayer"
for n in 01 07 25; do
    test -x "$prefix/share/tutorial-disk/EXAM$n.EXE"
    test -f "$prefix/share/tutorial-disk/EXAM$n.PAS"
done
test ! -e "$prefix/share/tutorial-disk/EXAM26.EXE"
test -f "$prefix/share/tutorial-disk/FileList.doc"
test -f "$prefix/share/tutorial-disk/Address.Dat"
# Headless: 92 shows the list of programs from the installed disk; the input ends there.
screen=$(printf '92\n ' | "$prefix/bin/tutorial-disk" || true)
printf '%s\n' "$screen" | grep -q 'Enter a number at the MAIN MENU' || { echo "the installed disk did not show its file list"; exit 1; }
printf '99\n' | "$prefix/bin/tutorial-disk"

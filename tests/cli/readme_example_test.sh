#!/bin/sh
# The README's example of changing a listing prints what the README says it prints: EXAM02.PAS
# with its loop made 1 to 10, through the runner.
set -eu
source_dir=$1
runner=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/for counter := 1 to 100 do/for counter := 1 to 10 do/' "$source_dir/disk/EXAM02.PAS" >"$work/mysum.pas"
grep -q 'to 10 do' "$work/mysum.pas" || { echo "the listing's loop is not as the README changes it"; exit 1; }
(cd "$work" && "$runner" mysum.pas </dev/null | tr -d '\r') >"$work/printed"
# The README's lines below its "tutorial-disk run mysum.pas", up to the next line of prose.
awk '/tutorial-disk run mysum.pas/ { on = 1; next } on && /^    / { sub(/^    /, ""); print; next } on && /^$/ { print; next } on { exit }' \
    "$source_dir/README.md" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/shown"
if ! diff "$work/shown" "$work/printed"; then
    echo "the README shows another output than the change prints"
    exit 1
fi

#!/bin/sh
# Every accepted solution of the disk's course passes, every wrong one fails at the check it
# names, and every exercise's starting file fails: whatever exercises the course holds. Every
# exercise names another way (a right solution installed with the course), and it passes.
set -eu
course=$1
exercises=$2
[ -d "$exercises" ] || { echo "no course yet in $exercises"; exit 77; }
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
for exercise in "$exercises"/[0-9][0-9]-*.toml; do
    grep -q '^another_way = ' "$exercise" || { echo "$exercise names no another_way"; exit 1; }
done
XDG_STATE_HOME=$state "$course" check --solutions "$exercises"

#!/bin/sh
# Every accepted solution of the disk's course passes, every wrong one fails at the check it
# names, and every exercise's starting file fails: whatever exercises the course holds.
set -eu
course=$1
exercises=$2
[ -d "$exercises" ] || { echo "no course yet in $exercises"; exit 77; }
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
XDG_STATE_HOME=$state "$course" check --solutions "$exercises"

#!/bin/bash
# ./run edit NN from a clone: the disk built first, then the editor started in the folder
# ./run was typed in with the build's disk. ./run is copied beside stand-ins for cmake, the
# package check and the editor, so that nothing is really built.
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

project=$work/project
mkdir -p "$project/tools" "$project/build/bin" "$project/build/disk" "$work/fake" "$work/here"
cp "$source_dir/run" "$project/run"
printf '#!/bin/sh\nexit 0\n' >"$project/tools/ensure-packages"
# shellcheck disable=SC2016 # expanded by the stand-in
printf '#!/bin/sh\necho "editor in $PWD: $*"\n' >"$project/build/bin/editlisting"
: >"$project/build/CMakeCache.txt"
printf '#!/bin/sh\necho "[100%%] Built target disk"\n' >"$work/fake/cmake"
chmod +x "$project/tools/ensure-packages" "$project/build/bin/editlisting" "$work/fake/cmake"
here=$(cd "$work/here" && pwd -P)
project=$(cd "$project" && pwd -P)

out=$(cd "$here" && PATH="$work/fake:$PATH" "$project/run" edit 5 </dev/null 2>"$work/err") ||
    fail "./run edit 5: $(cat "$work/err")"
[ "$out" = "editor in $here: --disk $project/build/disk 5" ] || fail "./run edit 5: $out"

for args in "edit" "edit 5 6" "view 5"; do
    set +e
    # shellcheck disable=SC2086
    (cd "$here" && PATH="$work/fake:$PATH" "$project/run" $args >"$work/out" 2>"$work/err")
    code=$?
    set -e
    [ $code -eq 2 ] || fail "./run $args gave $code, not 2"
    grep -q "Usage: ./run" "$work/err" || fail "./run $args: $(cat "$work/err")"
done
"$source_dir/run" --help | grep -q "./run edit NN" || fail "./run --help does not say edit"
echo "./run edit: as expected"

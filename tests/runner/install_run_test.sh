#!/bin/sh
# A learner's steps with the installed disk: copy a listing, change it, run it with
# "tutorial-disk run", in the folder where the copy is.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/libexec/tutorial-disk/runlisting"
test ! -e "$prefix/bin/runlisting"
mkdir "$prefix/work"
cd "$prefix/work"
cp "$prefix/share/tutorial-disk/EXAM02.PAS" MYSUM.PAS
sed -i 's/1 to 100/1 to 10/' MYSUM.PAS
out=$("$prefix/bin/tutorial-disk" run MYSUM.PAS)
printf '%s\n' "$out" | grep -q 'The Answer is : 55' || { echo "the changed copy did not run: $out"; exit 1; }
# A copy with a mistake: the report names the place, and nothing runs.
sed -i 's/sum_so_far + counter/sum_so_far + countr/' MYSUM.PAS
if "$prefix/bin/tutorial-disk" run MYSUM.PAS >out.txt 2>err.txt; then
    echo "a listing with an error ran"; exit 1
fi
grep -q "^MYSUM.PAS:16:32: error: unknown name 'countr'" err.txt || { cat err.txt; exit 1; }
test ! -s out.txt

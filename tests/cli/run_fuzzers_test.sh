#!/bin/bash
# tools/run-fuzzers beside stand-ins for cmake and the fuzz targets, so that nothing is really
# built or fuzzed: the targets run side by side (two of them wait for each other to have
# started), every target that fails is reported with its input while the others' results are
# still printed, the exit code is 1 when any failed and 0 when none did, its folder is removed,
# and a FUZZ_JOBS that is no number of jobs is refused.
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

project=$work/project
mkdir -p "$project/tools" "$project/build-fuzz/tests" "$work/fake" "$work/tmp" "$work/met"
cp "$source_dir/tools/run-fuzzers" "$project/tools/"
printf '#!/bin/sh\nexit 0\n' >"$work/fake/cmake"
chmod +x "$work/fake/cmake"
# A target: alpha and beta each wait for the other to have started (at most 30 s); those named
# in FAKE_FAIL fail with a crash input of their own.
cat >"$work/fuzz_target" <<'FAKE'
#!/bin/sh
name=${0##*/fuzz_}
for argument; do
    case $argument in -artifact_prefix=*) prefix=${argument#-artifact_prefix=} ;; esac
done
: >"$MET/$name"
case $name in alpha) other=beta ;; beta) other=alpha ;; *) other= ;; esac
tries=0
while [ -n "$other" ] && [ ! -e "$MET/$other" ]; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || { echo "$name never ran beside $other"; exit 3; }
    sleep 0.1
done
case " $FAKE_FAIL " in
    *" $name "*)
        echo "==1==ERROR: AddressSanitizer: a fault in $name"
        printf 'input-of-%s' "$name" >"${prefix}crash-1"
        exit 1
        ;;
esac
echo "Done 5 runs in 1 second(s)"
FAKE
chmod +x "$work/fuzz_target"
for target in alpha beta gamma; do
    mkdir -p "$project/tests/fuzz/corpus/$target"
    echo seed >"$project/tests/fuzz/corpus/$target/seed"
    ln -s "$work/fuzz_target" "$project/build-fuzz/tests/fuzz_$target"
done
fuzz() {
    rm -f "$work/met"/*
    PATH="$work/fake:$PATH" TMPDIR="$work/tmp" MET="$work/met" "$project/tools/run-fuzzers" \
        >"$work/out" 2>"$work/err"
}

# Two targets fail: both are reported with their inputs, the third's result is still there.
set +e
FAKE_FAIL="beta gamma" FUZZ_JOBS=3 fuzz
code=$?
set -e
[ $code -eq 1 ] || fail "two failing targets gave $code: $(cat "$work/out" "$work/err")"
for target in beta gamma; do
    grep -q "^fuzz $target: FAILED" "$work/err" || fail "$target's failure not reported: $(cat "$work/err")"
    grep -q "a fault in $target" "$work/err" || fail "$target's log not shown: $(cat "$work/err")"
    grep -q "input-of-$target" "$work/err" || fail "$target's input not shown: $(cat "$work/err")"
done
grep -q "^fuzz alpha: Done 5 runs" "$work/out" || fail "alpha's result: $(cat "$work/out" "$work/err")"
[ -z "$(ls -A "$work/tmp")" ] || fail "its folder is left: $(ls "$work/tmp")"

# None fails: exit 0, the results in the corpus's order.
FAKE_FAIL="" FUZZ_JOBS=3 fuzz || fail "passing targets gave $?: $(cat "$work/out" "$work/err")"
[ "$(grep -o '^fuzz [a-z]*' "$work/out" | tr '\n' ' ')" = "fuzz alpha fuzz beta fuzz gamma " ] ||
    fail "the results: $(cat "$work/out")"

for jobs in 0 two -1; do
    set +e
    FAKE_FAIL="" FUZZ_JOBS=$jobs fuzz
    code=$?
    set -e
    [ $code -eq 2 ] || fail "FUZZ_JOBS=$jobs gave $code"
    grep -q "FUZZ_JOBS must be a positive number" "$work/err" || fail "FUZZ_JOBS=$jobs: $(cat "$work/err")"
done
echo "run-fuzzers: all cases passed"

#!/bin/bash
# ./run and ./test as a user meets them: --help, other arguments refused (exit 2), and ./run's
# build: its progress on one line, its log in a mktemp file removed on every way out (a failed
# build shows it first), Ctrl-C included. ./run is copied beside stand-ins for cmake, the
# package check and the displayer, so that nothing is really built.
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

for script in run test; do
    out=$("$source_dir/$script" --help) || fail "$script --help failed"
    printf '%s\n' "$out" | grep -q "^Usage: ./$script" || fail "$script --help: $out"
    for args in "--bogus" "extra" "--help extra"; do
        set +e
        # shellcheck disable=SC2086
        "$source_dir/$script" $args >"$work/out" 2>"$work/err"
        code=$?
        set -e
        [ $code -eq 2 ] || fail "$script '$args' gave $code, not 2"
        grep -q "Usage: ./$script" "$work/err" || fail "$script '$args': $(cat "$work/err")"
        [ ! -s "$work/out" ] || fail "$script '$args' wrote to standard output"
    done
done

project=$work/project
mkdir -p "$project/tools" "$project/build/bin" "$project/build/disk" "$work/fake" "$work/tmp"
cp "$source_dir/run" "$project/run"
printf '#!/bin/sh\nexit 0\n' >"$project/tools/ensure-packages"
printf '#!/bin/sh\necho "the displayer started"\n' >"$project/build/bin/displayer"
ln -s ../bin/displayer "$project/build/disk/displayer"
: >"$project/build/CMakeCache.txt"
chmod +x "$project/tools/ensure-packages" "$project/build/bin/displayer"
# The stand-in cmake does what FAKE_BUILD says: pass, fail, or hang.
cat >"$work/fake/cmake" <<'FAKE'
#!/bin/sh
for n in 10 50 90; do echo "[ $n%] Building CXX object part$n.o"; done
case $FAKE_BUILD in
    fail) echo "part90.cpp:1: error: boom"; exit 2 ;;
    hang) exec sleep 30 ;;
esac
echo "[100%] Built target disk"
FAKE
chmod +x "$work/fake/cmake"
run() { PATH="$work/fake:$PATH" TMPDIR="$work/tmp" "$project/run" "$@"; }
no_log_left() { [ -z "$(ls -A "$work/tmp")" ] || fail "$1: a log is left: $(ls "$work/tmp")"; }

# A build that passes: the displayer starts, no log is left.
out=$(FAKE_BUILD=pass run </dev/null 2>"$work/err") || fail "a passing build: $(cat "$work/err")"
[ "$out" = "the displayer started" ] || fail "a passing build: $out"
no_log_left "a passing build"

# One that fails: its log on standard error, exit 1, no log left.
set +e
FAKE_BUILD=fail run </dev/null >"$work/out" 2>"$work/err"
code=$?
set -e
[ $code -eq 1 ] || fail "a failed build gave $code"
grep -q 'error: boom' "$work/err" || fail "a failed build does not show its log"
no_log_left "a failed build"

# Ctrl-C while it builds: the log goes too. (A job started with & ignores SIGINT; the break
# key's default is put back for ./run, as a terminal's foreground job has it.)
FAKE_BUILD=hang PATH="$work/fake:$PATH" TMPDIR="$work/tmp" setsid python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$project/run" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
    [ -n "$(ls -A "$work/tmp")" ] && grep -q '50%' "$work/tmp"/* 2>/dev/null && break
    sleep 0.1
done
[ -n "$(ls -A "$work/tmp")" ] || fail "the build never started"
kill -INT -- -"$pid"
set +e
wait "$pid"
code=$?
set -e
[ $code -ne 0 ] || fail "Ctrl-C: the build went on to the end"
no_log_left "Ctrl-C"

# On a terminal the progress is one line, written over: no make line of its own.
FAKE_BUILD=pass PATH="$work/fake:$PATH" TMPDIR="$work/tmp" script -qec "$project/run" "$work/typescript" </dev/null >/dev/null
tr '\r' '\n' <"$work/typescript" | grep -q '^.*building the disk 90%' || fail "no progress: $(od -c "$work/typescript" | head)"
if grep -a 'Building CXX object' "$work/typescript"; then fail "the build's lines are shown"; fi
grep -aq 'the displayer started' "$work/typescript" || fail "the displayer did not start"
no_log_left "a build on a terminal"

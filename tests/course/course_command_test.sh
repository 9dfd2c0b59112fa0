#!/bin/sh
# The course from a shell, through the installed command and the built program, on the small
# course of tests/course/fixture: learn's list, task, start and reset; check's verdicts and
# exit codes; check --solutions; progress kept (and a damaged file kept aside); check --watch
# checking again after a save in place and after a save by rename.
set -eu
build=$1
fixture=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$prefix" "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
XDG_STATE_HOME=$work/state
export XDG_STATE_HOME

# Waits until the file holds a line matching the pattern (the program's own output, not a
# length of time), at most a generous minute.
wait_for() {
    i=0
    until grep -q "$2" "$1" 2>/dev/null; do
        i=$((i + 1))
        [ $i -lt 1200 ] || fail "waited for '$2' in $1: $(cat "$1")"
        sleep 0.05
    done
}

# c WORD ARGS...: the command on the fixture's course (--course after the word, as a user types it).
c() {
    word=$1
    shift
    "$cmd" "$word" --course "$fixture" "$@"
}

# expect CODE COMMAND...: the exit code, standard output in $work/out, errors in $work/err.
expect() {
    want=$1
    shift
    set +e
    "$@" >"$work/out" 2>"$work/err"
    code=$?
    set -e
    [ "$code" -eq "$want" ] || fail "'$*' gave $code, not $want: $(cat "$work/out" "$work/err")"
}

# The installed layout: the course beside the disk, without its solutions.
[ -d "$prefix/share/tutorial-disk/course" ] || fail "no course installed"
[ ! -e "$prefix/share/tutorial-disk/course/solutions" ] || fail "the solutions were installed"

# The command's words: learn and check in its help; the course's program is no program of the disk.
"$prefix/bin/tutorial-disk" --help >"$work/help"
grep -q '^       tutorial-disk learn \[NN-K\]' "$work/help" || fail "--help: $(cat "$work/help")"
grep -q '^       tutorial-disk check FILE.PAS' "$work/help" || fail "--help: $(cat "$work/help")"
grep -q '^       tutorial-disk learn|check --course DIR' "$work/help" || fail "--help: $(cat "$work/help")"
if sed -n '/^Programs:/,/^$/p' "$work/help" | grep -qw course; then fail "--help lists the course as a program"; fi
expect 2 "$prefix/bin/tutorial-disk" course

for cmd in "$prefix/bin/tutorial-disk" "$build/bin/course"; do
    rm -rf "$work/here" "$work/state"
    mkdir "$work/here"
    cd "$work/here"

    expect 0 c learn --list
    [ "$(cat "$work/out")" = "01-1 - Sum to ten
01-2 - Three times" ] || fail "learn --list: $(cat "$work/out")"
    expect 0 c learn --task 01-1
    grep -q '^01-1  Sum to ten$' "$work/out" || fail "--task: $(cat "$work/out")"
    grep -q '^Starts from: EXAM02.PAS$' "$work/out" || fail "--task: $(cat "$work/out")"

    # The starting file copied here with its data file; never over a copy here.
    expect 0 c learn --start 01-2
    [ "$(cat "$work/out")" = "01-2.PAS" ] || fail "--start: $(cat "$work/out")"
    cmp -s 01-2.PAS "$fixture/ASK.PAS" || fail "--start did not copy ASK.PAS"
    [ -f FACTOR.DAT ] || fail "--start left out the data file"
    echo "{ mine }" >>01-2.PAS
    expect 0 c learn --start 01-2
    grep -q 'mine' 01-2.PAS || fail "--start wrote over the learner's copy"

    # The starting file fails; the verdict and exit code 1.
    expect 1 c check 01-2.PAS
    head -n 1 "$work/out" | grep -qx '1 of 3 checks pass' || fail "check: $(cat "$work/out")"
    grep -q '^failed: triples 5$' "$work/out" || fail "check: $(cat "$work/out")"
    grep -q '^  given:    typed 5, Enter, Space$' "$work/out" || fail "check: $(cat "$work/out")"
    grep -q '^  written:  at step [0-9]* (line 14)$' "$work/out" || fail "check: $(cat "$work/out")"
    # A right one: exit 0, done, the next offered (none after the last), the pass recorded.
    cp "$fixture/solutions/01-2/added.PAS" 01-2.PAS
    expect 0 c check 01-2.PAS
    [ "$(head -n 2 "$work/out")" = "3 of 3 checks pass
done: 01-2 Three times" ] || fail "a pass: $(cat "$work/out")"
    cp "$fixture/solutions/01-1/while-loop.PAS" mine.pas
    expect 0 c check mine.pas --exercise 01-1
    grep -q '^next: 01-2 Three times (tutorial-disk learn 01-2)$' "$work/out" || fail "no next: $(cat "$work/out")"
    grep -qx '01-2 [0-9]\{4\}-[0-9][0-9]-[0-9][0-9]' "$XDG_STATE_HOME"/tutorial-disk/progress-* ||
        fail "progress: $(cat "$XDG_STATE_HOME"/tutorial-disk/progress-*)"
    expect 0 c learn --list
    grep -qx '01-1 \* Sum to ten' "$work/out" || fail "marks: $(cat "$work/out")"
    expect 0 c learn
    head -n 1 "$work/out" | grep -q '^Every exercise is done' || fail "learn: $(cat "$work/out")"

    # Reset: the starting file back, the learner's text kept.
    expect 0 c learn --reset 01-2
    grep -q '01-2.PAS (your text kept as 01-2.PAS.bak)' "$work/out" || fail "--reset: $(cat "$work/out")"
    cmp -s 01-2.PAS "$fixture/ASK.PAS" || fail "--reset did not put the start back"
    cmp -s 01-2.PAS.bak "$fixture/solutions/01-2/added.PAS" || fail "--reset lost the learner's text"

    # A reset with no starting file to put back leaves the learner's text where it is.
    rm -rf "$work/nostart"
    mkdir "$work/nostart"
    sed 's/^start = .*/start = "GONE.PAS"/' "$fixture/01-1.toml" >"$work/nostart/01-1.toml"
    echo "{ my text }" >01-1.PAS
    expect 1 "$cmd" learn --course "$work/nostart" --reset 01-1
    grep -q 'GONE.PAS' "$work/err" || fail "--reset: $(cat "$work/err")"
    [ "$(cat 01-1.PAS)" = "{ my text }" ] && [ ! -e 01-1.PAS.bak ] || fail "--reset moved the learner's text"
    rm 01-1.PAS

    # A damaged progress file is kept aside and said; the list starts again.
    progress=$(ls "$XDG_STATE_HOME"/tutorial-disk/progress-*)
    printf 'not a progress file\n' >"$progress"
    expect 0 c learn
    grep -q 'damaged' "$work/err" || fail "damaged progress not said: $(cat "$work/err")"
    head -n 1 "$work/out" | grep -q '^Next: 01-1  Sum to ten' || fail "learn: $(cat "$work/out")"
    [ "$(cat "$progress.damaged")" = "not a progress file" ] || fail "damaged file not kept"

    # Usage errors: exit 2 and a message.
    expect 2 c check nothere.PAS
    expect 2 c check 01-2.PAS --exercise 09-9
    grep -q 'no exercise 09-9' "$work/err" || fail "$(cat "$work/err")"
    expect 2 c check mine.pas
    grep -q 'mine.pas is not named for an exercise.*--exercise NN-K' "$work/err" || fail "$(cat "$work/err")"
    expect 2 c learn --task 09-9
    expect 2 c check
    expect 2 c learn --bogus

    # check --solutions: every verdict right; a course with a wrong one, exit 1.
    expect 0 c check --solutions "$fixture"
    [ "$(tail -n 1 "$work/out")" = "11 solutions, 11 right verdicts" ] || fail "--solutions: $(cat "$work/out")"
    grep -qx '01-1 wrong off-by-one.PAS: right verdict (fails "adds 1 to 10")' "$work/out" ||
        fail "--solutions: $(cat "$work/out")"
    rm -rf "$work/unfair"
    cp -r "$fixture" "$work/unfair"
    cp "$fixture/solutions/01-1/off-by-one.PAS" "$work/unfair/solutions/01-1/while-loop.PAS"
    sed -i 's/fails = "says 1 to 10"/fails = "adds 1 to 10"/' "$work/unfair/solutions/01-1/solutions.toml"
    expect 1 c check --solutions "$work/unfair"
    [ "$(tail -n 1 "$work/out")" = "11 solutions, 9 right verdicts" ] || fail "unfair: $(cat "$work/out")"
    grep -q '^01-1 right while-loop.PAS: WRONG VERDICT: fails "adds 1 to 10"' "$work/out" || fail "unfair: $(cat "$work/out")"
    grep -q '^01-1 wrong says-100.PAS: WRONG VERDICT: fails "says 1 to 10" first, not "adds 1 to 10"$' "$work/out" ||
        fail "unfair: $(cat "$work/out")"
    # A bad exercise file: refused with its file and line.
    printf '[[check]]\nname = "x"\nexpect = [{ row = 30, text = "" }]\n' >>"$work/unfair/01-1.toml"
    expect 2 "$cmd" check --course "$work/unfair" mine.pas --exercise 01-1
    grep -q "unfair/01-1.toml:[0-9]*: 'row' must be from 1 to 25" "$work/err" || fail "bad file: $(cat "$work/err")"

    # --watch: checked again after a save in place and after a save by rename. (Started
    # itself, not through c: the pid of a function's subshell would be killed, not its own.)
    cp "$fixture/ASK.PAS" w.PAS
    "$cmd" check --course "$fixture" --watch w.PAS --exercise 01-2 >"$work/watch" 2>&1 &
    watcher=$!
    wait_for "$work/watch" '^watching w.PAS'
    cp "$fixture/solutions/01-2/added.PAS" new.tmp
    mv new.tmp w.PAS
    wait_for "$work/watch" '^3 of 3 checks pass'
    cat "$fixture/solutions/01-2/grey.PAS" >w.PAS
    wait_for "$work/watch" '^2 of 3 checks pass'
    [ "$(grep -c 'saved: checking again' "$work/watch")" -eq 2 ] || fail "watch: $(cat "$work/watch")"
    kill "$watcher"
    wait "$watcher" 2>/dev/null || true
    watcher=
    # A watcher whose folder is removed ends by itself, saying so.
    mkdir "$work/gone"
    cp "$fixture/ASK.PAS" "$work/gone/w.PAS"
    "$cmd" check --course "$fixture" --watch "$work/gone/w.PAS" --exercise 01-2 >"$work/watch" 2>&1 &
    watcher=$!
    wait_for "$work/watch" '^watching '
    rm -rf "$work/gone"
    wait_for "$work/watch" 'is gone: watching ends$'
    set +e
    wait "$watcher"
    code=$?
    set -e
    watcher=
    [ "$code" -eq 1 ] || fail "a watcher of a folder gone: exit $code: $(cat "$work/watch")"
done
echo "ok"

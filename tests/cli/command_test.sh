#!/bin/sh
# The installed command as a Unix user meets it: --help, --version, usage errors (exit 2, on
# standard error), a program by name, a listing through the runner with a relative name, and
# a relative LPT1 taken from the folder the user started in.
set -eu
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
fail() { echo "$*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
cmd=$prefix/bin/tutorial-disk

out=$("$cmd" --help) || fail "--help failed"
printf '%s\n' "$out" | grep -q '^Usage: tutorial-disk' || fail "--help: $out"
printf '%s\n' "$out" | grep -q 'noughts' || fail "--help lists no programs"
"$cmd" --version | grep -qx 'tutorial-disk [0-9.]*' || fail "--version"

# Usage errors: exit code 2, the message on standard error and nothing on standard output.
for args in "--bogus" "nosuchprogram" "../bin/tutorial-disk" "runlisting" "noughts extra" "--help extra" "run"; do
    set +e
    # shellcheck disable=SC2086
    "$cmd" $args </dev/null >"$work/out" 2>"$work/err"
    code=$?
    set -e
    [ $code -eq 2 ] || fail "'$args' gave $code, not 2"
    [ -s "$work/err" ] || fail "'$args': no message on standard error"
    [ ! -s "$work/out" ] || fail "'$args': wrote to standard output"
done

# An empty name is no program either (it named the programs' folder itself).
set +e
"$cmd" "" </dev/null >"$work/out" 2>"$work/err"
code=$?
set -e
[ $code -eq 2 ] || fail "an empty name gave $code, not 2"
grep -q "no program named ''" "$work/err" || fail "an empty name: $(cat "$work/err")"

# A name as the disk's list of programs writes it, in capitals, is the same program.
out=$("$cmd" SUMTO100 </dev/null) || fail "SUMTO100 failed"
printf '%s\n' "$out" | grep -q '5050' || fail "SUMTO100: $out"

# A program's own --help and --version through the command, as the README shows them.
"$cmd" noughts --help | grep -q '^Usage: noughts \[--help | --version\]' || fail "noughts --help"
"$cmd" noughts --version | grep -q '^noughts (tutorial-disk) ' || fail "noughts --version"
# Help that cannot be written is not a success, and says so once.
if "$cmd" --help >/dev/full 2>"$work/err"; then fail "--help into a full device succeeded"; fi
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "--help into a full device: $(cat "$work/err")"

# --list: the examples by number with what each shows, from the disk's list of programs.
"$cmd" --list >"$work/list" || fail "--list failed"
[ "$(wc -l <"$work/list")" -eq 25 ] || fail "--list: $(cat "$work/list")"
grep -qx '01  empty           The smallest program of all: its body does nothing.' "$work/list" || fail "--list: $(head -n 1 "$work/list")"
grep -q '^20  printfile  ' "$work/list" || fail "--list lacks printfile"
if grep -q "$(printf '\r')" "$work/list"; then fail "--list keeps carriage returns"; fi
# NN runs that example as its name does; 7 is 07; a number with no example is a usage error.
out=$(printf '1\n' | "$cmd" 02) || fail "02 failed"
printf '%s\n' "$out" | grep -q '5050' || fail "02: $out"
"$cmd" 3 --version | grep -q '^multiply (tutorial-disk) ' || fail "3 is not multiply"
for args in 26 00 99; do
    set +e
    "$cmd" $args </dev/null >"$work/out" 2>"$work/err"
    code=$?
    set -e
    [ $code -eq 2 ] || fail "'$args' gave $code, not 2"
    grep -q 'no example' "$work/err" || fail "'$args': $(cat "$work/err")"
done

# A copy of the command away from its install says where it looked, for each way it is used.
mkdir "$work/bin"
cp "$cmd" "$work/bin/copy"
for args in "" noughts 7 --list "run X.PAS"; do
    set +e
    # shellcheck disable=SC2086
    "$work/bin/copy" $args </dev/null >"$work/out" 2>"$work/err"
    code=$?
    set -e
    [ $code -eq 1 ] || fail "copy '$args' gave $code"
    grep -q "not beside this command" "$work/err" || fail "copy '$args': $(cat "$work/err")"
    grep -q "$work/share/tutorial-disk" "$work/err" || fail "copy '$args' does not say where it looked"
done

# run with a listing that cannot be run: the command and the reason.
mkdir "$work/folder.pas"
for listing in nosuch.pas "$work/folder.pas"; do
    set +e
    "$cmd" run "$listing" </dev/null >"$work/out" 2>"$work/err"
    code=$?
    set -e
    [ $code -eq 1 ] || fail "run $listing gave $code"
    grep -q "^tutorial-disk: cannot run $listing: " "$work/err" || fail "run $listing: $(cat "$work/err")"
done
grep -q 'folder' "$work/err" || fail "a folder is not said to be one"

# printfile takes the name typed in the folder the user started in, not the disk's.
printf 'a line of my own\n' >"$work/mine.txt"
(cd "$work" && printf 'mine.txt\n' | LPT1=mine.prn "$cmd" printfile >/dev/null) || fail "printfile of a file of my own"
[ "$(cat "$work/mine.prn")" = "$(printf 'a line of my own\r')" ] || fail "printfile: $(od -c "$work/mine.prn")"
# A file that is not there is named on standard error beside the run-time error.
set +e
(cd "$work" && printf 'nothere.txt\n' | "$cmd" printfile >/dev/null 2>"$work/err")
code=$?
set -e
[ $code -eq 2 ] || fail "printfile of a missing file gave $code"
grep -q '^002 file not found: nothere.txt$' "$work/err" || fail "missing file: $(cat "$work/err")"

# A program by name runs in the disk's folder: the adding program finds Numbers.dat there.
out=$(cd "$work" && printf '\n' | "$cmd" addnumbers) || fail "addnumbers by name failed"
printf '%s\n' "$out" | grep -qi 'total' || fail "addnumbers by name: $out"

# run FILE.PAS: the runner from libexec (a stand-in where none is built), in the folder the
# command was typed in, so that a relative FILE.PAS is the learner's own.
runner=$prefix/libexec/tutorial-disk/runlisting
printf '#!/bin/sh\necho "runner in $PWD got $*"\n' >"$runner"
chmod +x "$runner"
mkdir "$work/mine"
: >"$work/mine/MINE.PAS"
out=$(cd "$work/mine" && "$cmd" run MINE.PAS </dev/null) || fail "run MINE.PAS failed: $out"
[ "$out" = "runner in $work/mine got MINE.PAS" ] || fail "run: $out"

# LPT1=printout.txt names a file where the user started: choice 1 shown only, the key help
# bar dismissed, Esc, then Y at the print-out question.
(cd "$work" && printf '1\rN \033Y99\r' | LPT1=printout.txt "$cmd" >/dev/null)
test -f "$work/printout.txt" || fail "no print-out in the folder the user started in"
first=$(head -n 1 "$prefix/share/tutorial-disk/EXAM01.PAS" | tr -d '\r')
grep -qF "$first" "$work/printout.txt" || fail "the print-out lacks the listing"
test ! -e "$prefix/share/tutorial-disk/printout.txt" || fail "printed into the disk's folder"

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

# A program's own --help and --version through the command, as the README shows them.
"$cmd" noughts --help | grep -q '^Usage: noughts \[--help | --version\]' || fail "noughts --help"
"$cmd" noughts --version | grep -q '^noughts (tutorial-disk) ' || fail "noughts --version"
# Help that cannot be written is not a success.
if "$cmd" --help >/dev/full 2>/dev/null; then fail "--help into a full device succeeded"; fi

# A program by name runs in the disk's folder: the adding program finds Numbers.dat there.
out=$(cd "$work" && printf '\n' | "$cmd" addnumbers) || fail "addnumbers by name failed"
printf '%s\n' "$out" | grep -qi 'total' || fail "addnumbers by name: $out"

# run FILE.PAS: the runner from libexec (a stand-in where none is built), in the folder the
# command was typed in, so that a relative FILE.PAS is the learner's own.
runner=$prefix/libexec/tutorial-disk/runlisting
printf '#!/bin/sh\necho "runner in $PWD got $*"\n' >"$runner"
chmod +x "$runner"
mkdir "$work/mine"
out=$(cd "$work/mine" && "$cmd" run MINE.PAS </dev/null) || fail "run MINE.PAS failed: $out"
[ "$out" = "runner in $work/mine got MINE.PAS" ] || fail "run: $out"

# LPT1=printout.txt names a file where the user started: choice 1 shown only, the key help
# bar dismissed, Esc, then Y at the print-out question.
(cd "$work" && printf '1\rN \033Y99\r' | LPT1=printout.txt "$cmd" >/dev/null)
test -f "$work/printout.txt" || fail "no print-out in the folder the user started in"
first=$(head -n 1 "$prefix/share/tutorial-disk/EXAM01.PAS" | tr -d '\r')
grep -qF "$first" "$work/printout.txt" || fail "the print-out lacks the listing"
test ! -e "$prefix/share/tutorial-disk/printout.txt" || fail "printed into the disk's folder"

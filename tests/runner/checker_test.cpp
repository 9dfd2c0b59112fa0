// The checker's reports: a table of bad programs, each with the exact report a learner sees,
// and the disk's own listings, which must all check clean.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "parser.h"
#include "real_constant.h"

namespace {

struct BadProgram {
    const char* why;  // what is wrong with it
    const char* source;
    const char* report;  // everything runlisting writes to standard error for it
};

void PrintTo(const BadProgram& c, std::ostream* out) {
    *out << c.why;
}

// clang-format off
const BadProgram bad_programs[] = {
    {"a reserved word as a name, then used as one: one error; write() with nothing to write",
     R"(program p;
var file : text;
    line : string;
begin
  open_for_reading(file, 'x.txt');
  readln(file, line);
  write();
end.
)",
     R"(CASE.PAS:2:5: error: 'file' is a reserved word of the language and cannot be a name: choose another, such as 'my_file'
  var file : text;
      ^
CASE.PAS:7:3: error: 'write' needs something to write
    write();
    ^
)"},
    {"inc and dec of a misspelt variable: one error each",
     R"(program p;
var count, n : integer;
begin
  inc(cuont, 2);
  dec(nn);
  writeln(count, n);
end.
)",
     R"(CASE.PAS:4:7: error: unknown name 'cuont': did you mean 'count'?
    inc(cuont, 2);
        ^
CASE.PAS:5:7: error: unknown name 'nn'
    dec(nn);
        ^
)"},
    {"a missing ';' after the heading skips nothing",
     R"(program p
var n : integer;
begin
  n := 1;
  writeln(n);
end.
)",
     R"(CASE.PAS:1:10: error: expected ';' before 'var'
  program p
           ^
)"},
    {"a misspelt 'var' is taken for it",
     R"(program p;
vra n : integer;
begin
  n := 1;
  writeln(n);
end.
)",
     R"(CASE.PAS:2:1: error: 'vra' is not a word of the language: did you mean 'var'?
  vra n : integer;
  ^
)"},
    {"a misspelt 'const'",
     R"(program p;
cosnt limit = 10;
var n : integer;
begin
  n := limit;
end.
)",
     R"(CASE.PAS:2:1: error: 'cosnt' is not a word of the language: did you mean 'const'?
  cosnt limit = 10;
  ^
)"},
    {"a misspelt 'program'",
     R"(progam p;
var n : integer;
begin
  n := 1;
end.
)",
     R"(CASE.PAS:1:1: error: 'progam' is not a word of the language: did you mean 'program'?
  progam p;
  ^
)"},
    {"a misspelt 'type'",
     R"(program p;
tpye t = integer;
var n : t;
begin
  n := 1;
end.
)",
     R"(CASE.PAS:2:1: error: 'tpye' is not a word of the language: did you mean 'type'?
  tpye t = integer;
  ^
)"},
    {"a reserved word as a name says so, and later errors still show",
     R"(program p;
var file : text;
    n : integer;
begin
  n := ;
  m := 2;
end.
)",
     R"(CASE.PAS:2:5: error: 'file' is a reserved word of the language and cannot be a name: choose another, such as 'my_file'
  var file : text;
      ^
CASE.PAS:5:8: error: expected a value, found ';'
    n := ;
         ^
CASE.PAS:6:3: error: unknown name 'm'
    m := 2;
    ^
)"},
    {"statements without their 'begin': one error",
     R"(program p;
var n : integer;
  n := 1;
  writeln(n);
end.
)",
     R"(CASE.PAS:3:3: error: expected 'begin' before the statements
    n := 1;
    ^
)"},
    {"a declaration among the statements: one error, at it",
     R"(program p;
begin
  var n : integer;
  n := 1;
end.
)",
     R"(CASE.PAS:3:3: error: declarations come before the 'begin': move this 'var' section above it
    var n : integer;
    ^
)"},
    {"comparisons joined by 'and' need brackets",
     R"(program p;
var x, y : integer;
begin
  if x > 0 and y > 0 then writeln(1);
end.
)",
     R"(CASE.PAS:4:18: error: a second comparison here: 'and' and 'or' bind before comparisons, so put each comparison in brackets, as in (x > 0) and (y > 0)
    if x > 0 and y > 0 then writeln(1);
                   ^
)"},
    {"a quote inside a string",
     R"(program p;
begin
  writeln('It's');
end.
)",
     R"(CASE.PAS:3:15: error: a quote inside a string is written twice: 'It''s...'
    writeln('It's');
                ^
)"},
    {"a prompt given to readln",
     R"(program p;
var n : integer;
begin
  readln('Enter a number', n);
end.
)",
     R"(CASE.PAS:4:10: error: 'readln' reads into variables: write the prompt first, with write('Enter a number')
    readln('Enter a number', n);
           ^
)"},
    {"'/' into an integer",
     R"(program p;
var n : integer;
begin
  n := 10 / 2;
end.
)",
     R"(CASE.PAS:4:8: error: cannot assign real to 'n' (integer): '/' always gives a real; use 'div' to divide whole numbers, or round(...) or trunc(...)
    n := 10 / 2;
         ^
)"},
    {"a string and a number joined with '+'",
     R"(program p;
var total : integer;
begin
  writeln('Total: ' + total);
end.
)",
     R"(CASE.PAS:4:21: error: '+' cannot combine string and integer: to write both, give them as two items with a comma between (str turns a number into a string)
    writeln('Total: ' + total);
                      ^
)"},
    {"the caret stands under the place after accented letters",
     R"(program p;
var é : integer;
begin
  writeln('café', x);
end.
)",
     R"(CASE.PAS:2:5: error: 'é' cannot be part of a name: names are the letters a to z, digits and '_'
  var é : integer;
      ^
CASE.PAS:4:20: error: unknown name 'x'
    writeln('café', x);
                    ^
)"},
    {"labels and goto: one error, at the first",
     R"(program p;
label 10;
var i : integer;
begin
  i := 0;
10: i := i + 1;
  if i < 3 then goto 10;
  writeln(i);
end.
)",
     R"(CASE.PAS:2:1: error: labels and 'goto' are not in this language: use a loop (while, repeat or for), with 'break' or 'exit' to leave it
  label 10;
  ^
)"},
    {"goto without labels",
     R"(program p;
begin
  goto done;
  writeln(1);
end.
)",
     R"(CASE.PAS:3:3: error: labels and 'goto' are not in this language: use a loop (while, repeat or for), with 'break' or 'exit' to leave it
    goto done;
    ^
)"},
    {"pointers: one error, at the first",
     R"(program p;
var p : ^integer;
    n : integer;
begin
  new(p);
  p^ := 5;
  n := p^;
  writeln(n);
end.
)",
     R"(CASE.PAS:2:9: error: pointers are not in this language: keep the values in an array and use an index into it
  var p : ^integer;
          ^
)"},
    {"a set variable",
     R"(program p;
var s : set of char;
    c : char;
begin
  c := 'a';
  writeln(c);
end.
)",
     R"(CASE.PAS:2:9: error: set variables are not in this language: use an array of boolean, or 'in' with a list of constants such as ['a', 'e']
  var s : set of char;
          ^
)"},
    {"'+=' says what to write",
     R"(program p;
var n : integer;
begin
  n := 1;
  n += 2;
  writeln(n);
end.
)",
     R"(CASE.PAS:5:5: error: '+=' is not in this language: write 'n := n + ...'
    n += 2;
      ^
)"},
    {"a value in a variable's declaration",
     R"(program p;
var n : integer = 5;
    m : integer;
begin
  m := n;
  writeln(m);
end.
)",
     R"(CASE.PAS:2:17: error: a variable cannot be given a value where it is declared: assign it in the program (n := ...), or declare it as a typed constant (const n : ... = ...;)
  var n : integer = 5;
                  ^
)"},
    {"a string slice",
     R"(program p;
var s, t : string;
begin
  s := 'hello';
  t := s[1..3];
  writeln(t);
end.
)",
     R"(CASE.PAS:5:11: error: string slices are not in this language: use copy(s, first, count)
    t := s[1..3];
            ^
)"},
    {"misspelt names: one error each, at the slip, with the nearest known name",
     R"(program p;
var count : integer;
procedure twice(var x : integer);
begin
  x := x * 2;
end;
begin
  readln(cuont);
  twice(cuont);
  writln(count);
end.
)",
     R"(CASE.PAS:8:10: error: unknown name 'cuont': did you mean 'count'?
    readln(cuont);
           ^
CASE.PAS:10:3: error: unknown name 'writln': did you mean 'writeln'?
    writln(count);
    ^
)"},
    {"unknown name",
     R"(program p;
begin
  total := 1;
end.
)",
     R"(CASE.PAS:3:3: error: unknown name 'total'
    total := 1;
    ^
)"},
    {"type mismatch",
     R"(program p;
var n : integer;
begin
  n := 'ten';
end.
)",
     R"(CASE.PAS:4:8: error: cannot assign string to 'n' (integer)
    n := 'ten';
         ^
)"},
    {"var argument not a variable",
     R"(program p;
var n : integer;
procedure twice(var x : integer);
begin
  x := x * 2;
end;
begin
  twice(n + 1);
end.
)",
     R"(CASE.PAS:8:9: error: argument 1 of 'twice' must be a variable (the parameter is 'var')
    twice(n + 1);
          ^
)"},
    {"missing semicolon",
     R"(program p;
var a, b : integer;
begin
  a := 1
  b := 2;
end.
)",
     R"(CASE.PAS:4:9: error: expected ';' before 'b'
    a := 1
          ^
)"},
    {"missing end",
     R"(program p;
begin
  writeln('hi');
)",
     R"(CASE.PAS:3:17: error: expected 'end' (to close the 'begin' on line 2), found the end of the file
    writeln('hi');
                  ^
)"},
    {"condition not boolean",
     R"(program p;
var n : integer;
begin
  while n do n := n - 1;
end.
)",
     R"(CASE.PAS:4:9: error: the condition of 'while' must be boolean, found integer
    while n do n := n - 1;
          ^
)"},
    {"argument count",
     R"(program p;
begin
  move_cursor(1);
end.
)",
     R"(CASE.PAS:3:3: error: 'move_cursor' takes 2 arguments, found 1
    move_cursor(1);
    ^
)"},
    {"operator mismatch",
     R"(program p;
var s : string[5];
begin
  s := s * 2;
end.
)",
     R"(CASE.PAS:4:10: error: '*' cannot combine string[5] and integer
    s := s * 2;
           ^
)"},
    {"independent errors",
     R"(program p;
var n : integer;
begin
  n := true;
  writeln(x);
  n := n +;
end.
)",
     R"(CASE.PAS:4:8: error: cannot assign boolean to 'n' (integer)
    n := true;
         ^
CASE.PAS:5:11: error: unknown name 'x'
    writeln(x);
            ^
CASE.PAS:6:11: error: expected a value, found ';'
    n := n +;
            ^
)"},
    {"unknown name once",
     R"(program p;
begin
  cuont := 1;
  cuont := cuont + 1;
end.
)",
     R"(CASE.PAS:3:3: error: unknown name 'cuont'
    cuont := 1;
    ^
)"},
    {"declared twice",
     R"(program p;
var n : integer;
    n : real;
begin
end.
)",
     R"(CASE.PAS:3:5: error: 'n' is declared twice here
      n : real;
      ^
)"},
    {"integer too large",
     R"(program p;
var n : integer;
begin
  n := 40000;
end.
)",
     R"(CASE.PAS:4:8: error: integer constant out of range (-32768 to 32767)
    n := 40000;
         ^
)"},
    {"string not closed",
     R"(program p;
begin
  writeln('hello);
end.
)",
     R"(CASE.PAS:3:11: error: string not closed on its line
    writeln('hello);
            ^
)"},
    {"comment not closed",
     R"(program p;
begin { forever
end.
)",
     R"(CASE.PAS:2:7: error: comment not closed
  begin { forever
        ^
)"},
    {"duplicate case label",
     R"(program p;
var n : integer;
begin
  case n of
    1 : n := 2;
    0..3 : n := 4;
  end;
end.
)",
     R"(CASE.PAS:6:5: error: this case label is already used
      0..3 : n := 4;
      ^
)"},
    {"for variable assigned",
     R"(program p;
var i : integer;
begin
  for i := 1 to 3 do i := 5;
end.
)",
     R"(CASE.PAS:4:22: error: 'i' cannot be changed here
    for i := 1 to 3 do i := 5;
                       ^
)"},
    {"div of reals",
     R"(program p;
var r : real;
begin
  r := r div 2;
end.
)",
     R"(CASE.PAS:4:10: error: 'div' is for integers: use '/' for reals
    r := r div 2;
           ^
)"},
    {"forward without body",
     R"(program p;
procedure later; forward;
begin
  later;
end.
)",
     R"(CASE.PAS:2:11: error: 'later' is declared forward but its body never follows
  procedure later; forward;
            ^
)"},
    {"final full stop",
     R"(program p;
begin
end
)",
     R"(CASE.PAS:3:4: error: expected '.' after the program's final 'end'
  end
     ^
)"},
    {"read into boolean",
     R"(program p;
var b : boolean;
begin
  read(b);
end.
)",
     R"(CASE.PAS:4:8: error: cannot read a value of type boolean
    read(b);
         ^
)"},
    {"unknown type: the nearest type's name",
     R"(program p;
var n : integr;
begin
  n := 1;
end.
)",
     R"(CASE.PAS:2:9: error: unknown type 'integr': did you mean 'integer'?
  var n : integr;
          ^
)"},
    {"string length",
     R"(program p;
var s : string[300];
begin
end.
)",
     R"(CASE.PAS:2:9: error: a string's length must be 1 to 255
  var s : string[300];
          ^
)"},
    {"procedure as value",
     R"(program p;
var n : integer;
procedure q;
begin
end;
begin
  n := q;
end.
)",
     R"(CASE.PAS:7:8: error: 'q' is a procedure: it gives no value
    n := q;
         ^
)"},
    {"equals for assignment",
     R"(program p;
var n : integer;
begin
  n = 1;
end.
)",
     R"(CASE.PAS:4:5: error: expected ':=' to assign (a single '=' compares)
    n = 1;
      ^
)"},
    {"wrong var type",
     R"(program p;
var r : real;
procedure twice(var x : integer);
begin
  x := x * 2;
end;
begin
  twice(r);
end.
)",
     R"(CASE.PAS:8:9: error: argument 1 of 'twice': a variable of type integer expected, found real
    twice(r);
          ^
)"},
    {"too many arguments",
     R"(program p;
procedure q(a : integer);
begin
end;
begin
  q(1, 2);
end.
)",
     R"(CASE.PAS:6:8: error: too many arguments for 'q' (it takes 1)
    q(1, 2);
         ^
)"},
    {"index type",
     R"(program p;
var a : array[1..3] of integer;
begin
  a['x'] := 1;
end.
)",
     R"(CASE.PAS:4:5: error: index: integer expected, found char
    a['x'] := 1;
      ^
)"},
    {"constant assigned",
     R"(program p;
const top = 10;
begin
  top := 11;
end.
)",
     R"(CASE.PAS:4:3: error: 'top' is a constant and cannot be assigned
    top := 11;
    ^
)"},
    {"tab before the error",
     R"(program p;
begin
	foo;
end.
)",
     R"(CASE.PAS:3:2: error: unknown name 'foo'
  	foo;
  	^
)"},
    {"';' missing after a procedure heading",
     R"(program p;
procedure show
begin
  writeln('shown');
end;
begin
  show;
end.
)",
     R"(CASE.PAS:2:15: error: expected ';' before 'begin'
  procedure show
                ^
)"},
    {"';' before 'else'",
     R"(program p;
var n : integer;
begin
  if n = 1 then
    n := 2;
  else
    n := 3;
end.
)",
     R"(CASE.PAS:5:11: error: this ';' ends the 'if', so the 'else' after it has no 'if': remove the ';'
      n := 2;
            ^
)"},
    {"':=' in a condition",
     R"(program p;
var n : integer;
begin
  if n := 1 then n := 2;
end.
)",
     R"(CASE.PAS:4:8: error: ':=' assigns: to compare, write '='
    if n := 1 then n := 2;
         ^
)"},
    {"'then' missing",
     R"(program p;
var n : integer;
begin
  if n = 1 n := 2;
  n := 'x';
end.
)",
     R"(CASE.PAS:4:12: error: expected 'then', found 'n'
    if n = 1 n := 2;
             ^
CASE.PAS:5:8: error: cannot assign char to 'n' (integer)
    n := 'x';
         ^
)"},
    {"'with' of a value that is no record",
     R"(program p;
var n : integer;
begin
  with n do n := 1;
end.
)",
     R"(CASE.PAS:4:8: error: 'with' needs a record, found integer
    with n do n := 1;
         ^
)"},
    {"'break' outside a loop",
     R"(program p;
begin
  break;
end.
)",
     R"(CASE.PAS:3:3: error: 'break' is only allowed inside a loop
    break;
    ^
)"},
    {"unknown functions, arrays and records: one report each",
     R"(program p;
var x : integer;
begin
  x := twice(1, 2) + 3;
  if isbig(x) then x := 0;
  x := arr[1];
  x := rec.field;
end.
)",
     R"(CASE.PAS:4:8: error: unknown name 'twice'
    x := twice(1, 2) + 3;
         ^
CASE.PAS:5:6: error: unknown name 'isbig'
    if isbig(x) then x := 0;
       ^
CASE.PAS:6:8: error: unknown name 'arr'
    x := arr[1];
         ^
CASE.PAS:7:8: error: unknown name 'rec'
    x := rec.field;
         ^
)"},
    {"missing ':', 'end', quotes and ',': one report each",
     R"(program p;
var total : integer;
    y integer;
procedure a;
begin
  writeln(1);

procedure b;
begin
  writeln("hi");
end;

begin
  writeln('Total: ' total);
  a;
end.
)",
     R"(CASE.PAS:3:7: error: expected ':', found 'integer'
      y integer;
        ^
CASE.PAS:8:1: error: expected 'end' (to close the 'begin' on line 5), found 'procedure'
  procedure b;
  ^
CASE.PAS:10:11: error: strings are written between single quotes: 'like this'
    writeln("hi");
            ^
CASE.PAS:14:20: error: expected ',' before 'total'
    writeln('Total: ' total);
                     ^
)"},
    // Once made the checker loop for ever: the skip after the bad arm stopped at 'until'.
    {"case arm cut short inside repeat",
     R"(program p;
var n : integer;
begin
  repeat
    case n of
      1 : ;
      +
  until n = 1;
end.
)",
     R"(CASE.PAS:8:3: error: expected a constant, found 'until'
    until n = 1;
    ^
)"},
};
// clang-format on

// One slip, one error: each program below has a single mistake, and the checker gives one
// error for it, at the slip, saying what to write; what follows it is read as meant (a
// declared name stays known, a statement is not taken for something else).
// clang-format off
const BadProgram one_slip_programs[] = {
    {"after each slip the check goes on: the independent errors all show, once each",
     R"(program p;
var x := 5;
    y : integr;
begin
  whle x > 0 do
    x := x - 1;
  writeln(z);
  x++;
end.
)",
     R"(CASE.PAS:2:7: error: a variable gets its value in the program, not where it is declared: write 'x : integer;' here and 'x := 5;' after the 'begin'
  var x := 5;
        ^
CASE.PAS:3:9: error: unknown type 'integr': did you mean 'integer'?
      y : integr;
          ^
CASE.PAS:5:3: error: 'whle' is not a word of the language: did you mean 'while'?
    whle x > 0 do
    ^
CASE.PAS:7:11: error: unknown name 'z'
    writeln(z);
            ^
CASE.PAS:8:4: error: 'x++' is not in this language: write 'x := x + 1'
    x++;
     ^
)"},
    {"a misspelt 'begin' after the variables",
     R"(program p;
var n : integer;
bgein
  n := 1;
  writeln(n);
end.
)",
     R"(CASE.PAS:3:1: error: 'bgein' is not a word of the language: did you mean 'begin'?
  bgein
  ^
)"},
    {"a misspelt 'begin' after the constants",
     R"(program p;
const k = 3;
begn
  writeln(k);
end.
)",
     R"(CASE.PAS:3:1: error: 'begn' is not a word of the language: did you mean 'begin'?
  begn
  ^
)"},
    {"a value where a variable's type belongs",
     R"(program p;
var x := 5;
    y : integer;
begin
  x := x + 1;
  y := x;
  writeln(y);
end.
)",
     R"(CASE.PAS:2:7: error: a variable gets its value in the program, not where it is declared: write 'x : integer;' here and 'x := 5;' after the 'begin'
  var x := 5;
        ^
)"},
    {"':=' where a variable's ':' belongs",
     R"(program p;
var x := integer;
begin
  x := 1;
  writeln(x + 1);
end.
)",
     R"(CASE.PAS:2:7: error: a variable's type follows ':', not ':=': write 'x : integer'
  var x := integer;
        ^
)"},
    {"values in the declarations of several variables, one a line: an error at each",
     R"(program p;
var done := false;
    count := -1;
    name := 'Ann';
begin
  count := count + 1;
  writeln(done, count, name);
end.
)",
     R"(CASE.PAS:2:10: error: a variable gets its value in the program, not where it is declared: write 'done : boolean;' here and 'done := false;' after the 'begin'
  var done := false;
           ^
CASE.PAS:3:11: error: a variable gets its value in the program, not where it is declared: write 'count : integer;' here and 'count := -1;' after the 'begin'
      count := -1;
            ^
CASE.PAS:4:10: error: a variable gets its value in the program, not where it is declared: write 'name : string;' here and 'name := 'Ann';' after the 'begin'
      name := 'Ann';
           ^
)"},
    {"',' between parameters of their own types",
     R"(program p;
procedure foo(a: integer, b: integer);
begin
  writeln(a + b);
end;
begin
  foo(1, 2);
end.
)",
     R"(CASE.PAS:2:25: error: expected ';' after a parameter's type: write 'a : integer; b ...'
  procedure foo(a: integer, b: integer);
                          ^
)"},
    {"a record without its 'end'",
     R"(program p;
type person = record
    name : string;
    age : integer;
var someone : person;
begin
  someone.age := 3;
  writeln(someone.age);
end.
)",
     R"(CASE.PAS:5:1: error: expected 'end' (to close the 'record' on line 2), found 'var'
  var someone : person;
  ^
)"},
    {"a case without its 'end'",
     R"(program p;
var n : integer;
begin
  n := 2;
  case n of
    1 : writeln('one');
    2 : writeln('two');
  writeln('done');
  n := n + 1;
end.
)",
     R"(CASE.PAS:8:3: error: expected 'end' (to close the 'case' on line 5) before this statement
    writeln('done');
    ^
)"},
    {"a loop's 'end' missing: the statement level with the loop is after it",
     R"(program p;
var i : integer;
begin
  for i := 1 to 3 do begin
    write(i);
    writeln;
  writeln('done');
end.
)",
     R"(CASE.PAS:7:3: error: expected 'end' (to close the 'begin' on line 4) before this statement
    writeln('done');
    ^
)"},
    {"a loop's 'end' missing in a procedure",
     R"(program p;
procedure count;
var i : integer;
begin
  for i := 1 to 3 do
  begin
    writeln(i);
  writeln('done');
end;
begin
  count;
end.
)",
     R"(CASE.PAS:8:3: error: expected 'end' (to close the 'begin' on line 6) before this statement
    writeln('done');
    ^
)"},
    {"a case with an 'else' without its 'end': the statement level with the case is after it",
     R"(program p;
var c : char;
begin
  c := 'b';
  case c of
    'a': writeln('a');
  else
    writeln('other');
  writeln('done');
end.
)",
     R"(CASE.PAS:9:3: error: expected 'end' (to close the 'case' on line 5) before this statement
    writeln('done');
    ^
)"},
    {"a case with an 'else' without its 'end', in a procedure",
     R"(program p;
procedure show(c : char);
begin
  case c of
    'a': writeln('a');
  else
    writeln('other');
  writeln('done');
end;
begin
  show('b');
end.
)",
     R"(CASE.PAS:8:3: error: expected 'end' (to close the 'case' on line 4) before this statement
    writeln('done');
    ^
)"},
    {"'repeat' as a variable's name",
     R"(program p;
var repeat : integer;
    n : integer;
begin
  repeat := 3;
  readln(repeat);
  n := repeat + 1;
  writeln(repeat, n);
end.
)",
     R"(CASE.PAS:2:5: error: 'repeat' is a reserved word of the language and cannot be a name: choose another, such as 'my_repeat'
  var repeat : integer;
      ^
)"},
    {"'with' as a variable's name",
     R"(program p;
var with, n : integer;
begin
  with := 3;
  n := with * 2;
  writeln(with);
end.
)",
     R"(CASE.PAS:2:5: error: 'with' is a reserved word of the language and cannot be a name: choose another, such as 'my_with'
  var with, n : integer;
      ^
)"},
    {"'array' as a variable's name",
     R"(program p;
var array : integer;
begin
  array := 1;
  array := array + 1;
  writeln(array);
end.
)",
     R"(CASE.PAS:2:5: error: 'array' is a reserved word of the language and cannot be a name: choose another, such as 'my_array'
  var array : integer;
      ^
)"},
    {"'record' and 'string' as names: an error each, none at their uses",
     R"(program p;
var record : integer;
    string : integer;
begin
  record := 1;
  string := record + 1;
  writeln(record, string);
end.
)",
     R"(CASE.PAS:2:5: error: 'record' is a reserved word of the language and cannot be a name: choose another, such as 'my_record'
  var record : integer;
      ^
CASE.PAS:3:5: error: 'string' is a reserved word of the language and cannot be a name: choose another, such as 'my_string'
      string : integer;
      ^
)"},
    {"reserved words as a parameter's and a constant's names: an error each, none at their uses",
     R"(program p;
const record = 3;
procedure show(repeat : integer);
begin
  writeln(repeat * record);
end;
begin
  show(record + 1);
end.
)",
     R"(CASE.PAS:2:7: error: 'record' is a reserved word of the language and cannot be a name: choose another, such as 'my_record'
  const record = 3;
        ^
CASE.PAS:3:16: error: 'repeat' is a reserved word of the language and cannot be a name: choose another, such as 'my_repeat'
  procedure show(repeat : integer);
                 ^
)"},
    {"a misspelt 'while'",
     R"(program p;
var n : integer;
begin
  n := 3;
  whle n > 0 do
    n := n - 1;
  writeln(n);
end.
)",
     R"(CASE.PAS:5:3: error: 'whle' is not a word of the language: did you mean 'while'?
    whle n > 0 do
    ^
)"},
    {"a misspelt 'if'",
     R"(program p;
var n : integer;
begin
  n := 0;
  fi n = 0 then writeln('zero');
end.
)",
     R"(CASE.PAS:5:3: error: 'fi' is not a word of the language: did you mean 'if'?
    fi n = 0 then writeln('zero');
    ^
)"},
    {"'if' and 'for' with a letter too many",
     R"(program p;
var n : integer;
begin
  iff n = 0 then writeln('zero');
  forr n := 1 to 3 do writeln(n);
end.
)",
     R"(CASE.PAS:4:3: error: 'iff' is not a word of the language: did you mean 'if'?
    iff n = 0 then writeln('zero');
    ^
CASE.PAS:5:3: error: 'forr' is not a word of the language: did you mean 'for'?
    forr n := 1 to 3 do writeln(n);
    ^
)"},
    {"a misspelt 'string' type",
     R"(program p;
var s : strng;
begin
  s := 'a';
  writeln(s);
end.
)",
     R"(CASE.PAS:2:9: error: unknown type 'strng': did you mean 'string'?
  var s : strng;
          ^
)"},
    {"'ned.' for the final 'end.'",
     R"(program p;
var n : integer;
begin
  n := 1;
  writeln(n);
ned.
)",
     R"(CASE.PAS:6:1: error: 'ned' is not a word of the language: did you mean 'end'?
  ned.
  ^
)"},
    {"'ned;' for a procedure's 'end;'",
     R"(program p;
procedure show;
begin
  writeln('shown');
ned;
begin
  show;
end.
)",
     R"(CASE.PAS:5:1: error: 'ned' is not a word of the language: did you mean 'end'?
  ned;
  ^
)"},
    {"a procedure's 'end;' missing before the main program",
     R"(program p;
procedure show;
begin
  writeln('shown');

begin
  show;
end.
)",
     R"(CASE.PAS:6:1: error: expected 'end;' before the main program's 'begin' (to close the body of 'show', begun on line 3)
  begin
  ^
)"},
    {"a loop's 'begin' missing",
     R"(program p;
var i : integer;
begin
  for i := 1 to 3 do
    if odd(i) then
      writeln(i);
    writeln(i * 2);
  end;
  writeln('done');
end.
)",
     R"(CASE.PAS:4:19: error: expected 'begin' after this 'do': the statements down to the 'end' on line 8 are its body
    for i := 1 to 3 do
                    ^
)"},
    {"a nested procedure's 'end;' missing before the body around it",
     R"(program p;
procedure outer;
  procedure inner;
  begin
    writeln(1);

begin
  inner;
end;
begin
  outer;
end.
)",
     R"(CASE.PAS:7:1: error: expected 'end;' before this 'begin' (to close the body of 'inner', begun on line 4)
  begin
  ^
)"},
    {"an if's 'begin' missing",
     R"(program p;
var n : integer;
begin
  n := 0;
  if n = 0 then
    writeln('zero');
    n := 1;
  end;
  writeln(n);
end.
)",
     R"(CASE.PAS:5:12: error: expected 'begin' after this 'then': the statements down to the 'end' on line 8 are its body
    if n = 0 then
             ^
)"},
    {"a loop's 'begin' missing in a procedure: its 'end' is not the procedure's",
     R"(program p;
procedure total;
var i, s : integer;
begin
  s := 0;
  for i := 1 to 3 do
    s := s + i;
    writeln(i);
  end;
  writeln(s);
end;
begin
  total;
end.
)",
     R"(CASE.PAS:6:19: error: expected 'begin' after this 'do': the statements down to the 'end' on line 9 are its body
    for i := 1 to 3 do
                    ^
)"},
    {"an if's 'begin' missing, its 'end' before the 'else'",
     R"(program p;
var n : integer;
begin
  n := 0;
  if n = 0 then
    n := 1;
    writeln('zero');
  end
  else
    writeln('not zero');
  writeln(n);
end.
)",
     R"(CASE.PAS:5:12: error: expected 'begin' after this 'then': the statements down to the 'end' on line 8 are its body
    if n = 0 then
             ^
)"},
    {"procedures that call each other, without 'forward'",
     R"(program p;
procedure a(n : integer);
begin
  if n > 0 then b(n - 1);
end;
procedure b(n : integer);
begin
  if n > 0 then a(n - 1);
end;
begin
  a(3);
end.
)",
     R"(CASE.PAS:4:17: error: 'b' is declared further down: to call it here, declare it above with 'procedure b(n : integer); forward;'
    if n > 0 then b(n - 1);
                  ^
)"},
    {"'==' to compare",
     R"(program p;
var x : integer;
begin
  x := 1;
  if x == 1 then writeln('one');
end.
)",
     R"(CASE.PAS:5:8: error: '==' is not in this language: write '=' to compare
    if x == 1 then writeln('one');
         ^
)"},
    {"'!=' to compare",
     R"(program p;
var x : integer;
begin
  x := 1;
  if x != 2 then writeln('not two');
end.
)",
     R"(CASE.PAS:5:8: error: '!=' is not in this language: write '<>' for 'not equal'
    if x != 2 then writeln('not two');
         ^
)"},
    {"'x++'",
     R"(program p;
var x : integer;
begin
  x := 1;
  x++;
  writeln(x);
end.
)",
     R"(CASE.PAS:5:4: error: 'x++' is not in this language: write 'x := x + 1'
    x++;
     ^
)"},
    {"a set variable: its uses give no error of their own",
     R"(program p;
type letters = set of char;
var s : letters;
    c : char;
begin
  s := [];
  c := 'a';
  s := s + [c];
  if c in s then writeln('in');
end.
)",
     R"(CASE.PAS:2:16: error: set variables are not in this language: use an array of boolean, or 'in' with a list of constants such as ['a', 'e']
  type letters = set of char;
                 ^
)"},
    {"a typed file: its uses give no error of their own",
     R"(program p;
var f : file of integer;
    n : integer;
begin
  open_for_reading(f, 'x.dat');
  read(f, n);
  while not eof(f) do read(f, n);
  close_file(f);
end.
)",
     R"(CASE.PAS:2:9: error: typed files are not in this language: use text files
  var f : file of integer;
          ^
)"},
    {"variables after 'in'",
     R"(program p;
var n, a, b : integer;
begin
  n := 1; a := 1; b := 2;
  if n in [a, b] then writeln('yes');
end.
)",
     R"(CASE.PAS:5:12: error: the list after 'in' holds constants only: to compare with variables, write (n = a) or (n = b)
    if n in [a, b] then writeln('yes');
             ^
)"},
    {"elements and sums of variables after 'in': each written in its comparison",
     R"(program p;
var a : array[1..3] of integer;
    n : integer;
begin
  n := 1;
  if n in [a[1], n + 1] then writeln('yes');
end.
)",
     R"(CASE.PAS:6:12: error: the list after 'in' holds constants only: to compare with variables, write (n = a[1]) or (n = n + 1)
    if n in [a[1], n + 1] then writeln('yes');
             ^
)"},
    {"a ',' missing after a variable argument",
     R"(program p;
var t : string;
begin
  t := 'hello world';
  delete(t 1, 6);
  writeln(t);
end.
)",
     R"(CASE.PAS:5:11: error: expected ',' before a number
    delete(t 1, 6);
            ^
)"},
    {"a text file assigned",
     R"(program p;
var f, g : text;
begin
  f := g;
end.
)",
     R"(CASE.PAS:4:3: error: a text file cannot be assigned: open it by a file's name, as in open_for_reading(f, 'name.txt')
    f := g;
    ^
)"},
    {"a value assigned to a procedure: at its name",
     R"(program p;
procedure q;
begin
end;
begin
  q := 3;
end.
)",
     R"(CASE.PAS:6:3: error: 'q' is a procedure or function, not a variable
    q := 3;
    ^
)"},
    {"an integer too large for an integer, into a real",
     R"(program p;
var r : real;
begin
  r := 100000;
  writeln(r:0:1);
end.
)",
     R"(CASE.PAS:4:8: error: integer constant out of range (-32768 to 32767): a real is written with a point, 100000.0
    r := 100000;
         ^
)"},
    {"an integer too large for an integer, given to a real parameter; none to an integer's",
     R"(program p;
var r : real;
function half(x : real) : real;
begin
  half := x / 2;
end;
begin
  r := half(100000);
  r := random(40000);
end.
)",
     R"(CASE.PAS:8:13: error: integer constant out of range (-32768 to 32767): a real is written with a point, 100000.0
    r := half(100000);
              ^
CASE.PAS:9:15: error: integer constant out of range (-32768 to 32767)
    r := random(40000);
                ^
)"},
};
// clang-format on

class BadPrograms : public ::testing::TestWithParam<BadProgram> {};

// A file that is no listing: its control characters shown as '?' in the report, so that the
// terminal it goes to takes no escape sequence or bell from it (here one that clears the screen).
TEST(Checker, ReportShowsNoControlCharactersOfTheFile) {
    const std::string source = "program p;\nbegin\n  writeln(1)\x1b[2J\x07;\nend.\n";
    runner::CheckResult result = runner::check_program(source, "BIN.PAS");
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(runner::format_diagnostics(result.errors, source, "BIN.PAS"),
              "BIN.PAS:3:14: error: unexpected '['\n    writeln(1)?[2J?;\n               ^\n");
}

TEST_P(BadPrograms, ReportEveryErrorWithItsPlace) {
    runner::CheckResult result = runner::check_program(GetParam().source, "CASE.PAS");
    EXPECT_FALSE(result.errors.empty());
    EXPECT_EQ(runner::format_diagnostics(result.errors, GetParam().source, "CASE.PAS"),
              GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(Table, BadPrograms, ::testing::ValuesIn(bad_programs));

class OneSlip : public ::testing::TestWithParam<BadProgram> {};

TEST_P(OneSlip, GivesOneErrorAtTheSlip) {
    runner::CheckResult result = runner::check_program(GetParam().source, "CASE.PAS");
    EXPECT_EQ(runner::format_diagnostics(result.errors, GetParam().source, "CASE.PAS"),
              GetParam().report);
    EXPECT_EQ(result.more_errors, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, OneSlip, ::testing::ValuesIn(one_slip_programs));

// Nesting beyond what any listing needs is one error, not a crash of the checker's stack.
TEST(Checker, DeepNestingIsOneError) {
    for (const char* open_close : {"()", "[]"}) {
        std::string expr =
            std::string(5000, open_close[0]) + "1" + std::string(5000, open_close[1]);
        std::string source = "program p;\nvar n : integer;\nbegin\n  n := " + expr + ";\nend.\n";
        runner::CheckResult result = runner::check_program(source, "DEEP.PAS");
        ASSERT_EQ(result.errors.size(), 1u) << open_close;
    }
    std::string statements;
    for (int i = 0; i < 5000; ++i) statements += "begin ";
    for (int i = 0; i < 5000; ++i) statements += "end ";
    runner::CheckResult result =
        runner::check_program("program p;\nbegin\n" + statements + "\nend.\n", "DEEP.PAS");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].message, "statements nested too deeply");
    // Procedures inside procedures, far beyond the levels kept: one report, no crash (each
    // level once took the checker a level deeper).
    for (int levels : {31, 7000}) {
        std::string source = "program p;\n";
        for (int i = 0; i < levels; ++i) source += "procedure q;\n";
        source += "begin end";
        for (int i = 1; i < levels; ++i) source += ";\nbegin end";
        source += ";\nbegin end.\n";
        runner::CheckResult procedures = runner::check_program(source, "DEEP.PAS");
        ASSERT_EQ(procedures.errors.size(), 1u) << levels;
        EXPECT_EQ(procedures.errors[0].message, "procedures nested too deeply");
        EXPECT_EQ(procedures.errors[0].line, 32);
    }
}

// A listing of nothing but mistakes stops at a bounded number of reports.
TEST(Checker, ManyErrorsAreCapped) {
    std::string body;
    for (int i = 0; i < 500; ++i) body += "  x" + std::to_string(i) + " := 1;\n";
    runner::CheckResult result =
        runner::check_program("program p;\nbegin\n" + body + "end.\n", "MANY.PAS");
    EXPECT_GE(result.errors.size(), 20u);
    EXPECT_LE(result.errors.size(), 50u);
    // The rest are counted, and the report says how many.
    EXPECT_EQ(result.errors.size() + size_t(result.more_errors), 500u);
    std::string report = runner::format_diagnostics(result.errors, "", "MANY.PAS", result.more_errors);
    EXPECT_TRUE(report.ends_with("MANY.PAS: " + std::to_string(result.more_errors) +
                                 " more errors not shown\n"))
        << report;
}

// The real constant's rule: exact constants exact, any other cut toward zero (6.283 as the
// example programs hold it, one unit below the nearest value).
TEST(Checker, RealConstantsAreCutTowardZero) {
    using Bytes = std::array<uint8_t, 6>;
    Real r;
    ASSERT_EQ(runner::real_constant_from_text("6.283", r), RealParse::ok);
    EXPECT_EQ(r.bytes(), (Bytes{0x83, 0x18, 0x04, 0x56, 0x0E, 0x49}));
    for (const char* exact : {"0.5", "0.046875", "1E3", "123456789012.0", "2.5E-1", "1.0E-0",
                              "0.00000000000000000000000000000000000000001"}) {
        SCOPED_TRACE(exact);
        Real nearest;
        ASSERT_EQ(real_from_text(exact, nearest), RealParse::ok);
        ASSERT_EQ(runner::real_constant_from_text(exact, r), RealParse::ok);
        EXPECT_EQ(r.bytes(), nearest.bytes());
    }
    // Not exact: never above the value, and within one unit of the nearest.
    for (const char* inexact : {"0.1", "6.283", "3.14159265358979", "1.7E38", "2.2E-39"}) {
        SCOPED_TRACE(inexact);
        Real nearest;
        ASSERT_EQ(real_from_text(inexact, nearest), RealParse::ok);
        ASSERT_EQ(runner::real_constant_from_text(inexact, r), RealParse::ok);
        EXPECT_LE(r.to_double(), nearest.to_double());
        EXPECT_LE(nearest.to_double() - r.to_double(), std::ldexp(std::fabs(nearest.to_double()), -39));
    }
    EXPECT_EQ(runner::real_constant_from_text("1E39", r), RealParse::invalid);
}

// The limit the language's description states: 150 levels in all, where each statement (the
// body's begin ... end too), expression and bracket counts one.
TEST(Checker, BracketsNestAsDeepAsTheDescriptionSays) {
    auto nested = [](int brackets) {
        std::string e = std::string(size_t(brackets), '(') + "1" + std::string(size_t(brackets), ')');
        return "program p;\nvar x : integer;\nbegin\n  x := " + e + ";\nend.\n";
    };
    EXPECT_TRUE(runner::check_program(nested(147), "P.PAS").errors.empty());
    runner::CheckResult deeper = runner::check_program(nested(148), "P.PAS");
    ASSERT_EQ(deeper.errors.size(), 1u);
    EXPECT_EQ(deeper.errors[0].message, "expression nested too deeply");
}

class DiskListings : public ::testing::TestWithParam<int> {};

TEST_P(DiskListings, CheckClean) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.PAS", GetParam());
    std::ifstream in(std::string(SOURCE_DIR) + "/disk/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    runner::CheckResult result = runner::check_program(source, name);
    EXPECT_EQ(runner::format_diagnostics(result.errors, source, name), "");
    EXPECT_FALSE(result.program.code.empty());
}

INSTANTIATE_TEST_SUITE_P(All, DiskListings, ::testing::Range(1, 26));

}  // namespace

// Small programs run through runlisting on pipes: what the language computes and writes, the
// run-time errors with their listing line, files and the printer, and the command line.
#include <gtest/gtest.h>

#include <string>

#include "terminal_session.h"

namespace {

using e2e::PipeResult;
using e2e::SessionOptions;

// Writes the source as P.PAS in the run's working directory and starts runlisting there, with the
// input on a pipe. The options arrive by value, so the changes made here do not reach the caller.
// The argument list is replaced whole: a test that needs other arguments, such as --check, has to
// call run_with_pipes itself.
PipeResult run_listing(const std::string& source, const std::string& input = "",
                       SessionOptions options = {}) {
    // A caller that wants to look at files after the run passes its own directory, because the one
    // made here is not handed back.
    if (options.working_directory.empty()) options.working_directory = e2e::make_temp_dir("runner");
    // The name matters beyond this function: diagnostics start with the file name as it was given,
    // so the expected texts below begin with "P.PAS:". The bare name is enough as an argument
    // because the run starts in the directory the file is written to.
    e2e::write_file(options.working_directory / "P.PAS", source);
    options.arguments = {"P.PAS"};
    return e2e::run_with_pipes("runlisting", input, options);
}

// One program that has to run to a normal end. An empty standard error and exit code 0 are not
// columns, because the test demands them of every row. The texts become std::string from plain C
// strings, so a source or an input would be cut at its first NUL character; the Ctrl-Z in one row
// is no problem.
struct RunCase {
    const char* what;
    const char* source;
    const char* input;
    // The programs' writeln ends a line with CR LF, so rows spell out \r\n even where their input
    // has a bare \n.
    const char* output;  // standard output, exactly
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunCase. Without it a failing row would be shown as the raw bytes of the struct, which are
// pointers, instead of by its description.
void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.what;
}

// clang-format off
const RunCase run_cases[] = {
    {"16-bit integers wrap, div and mod truncate toward zero",
     "program p;\nvar i : integer;\nbegin\n  i := 32767;\n  i := i + 1;\n"
     "  writeln(i, ' ', 200 * 200, ' ', -7 div 2, ' ', -7 mod 2, ' ', -32768 - 1);\nend.\n",
     "", "-32768 -25536 -3 -1 32767\r\n"},
    {"operations with a constant operand wrap and truncate as the others do",
     "program p;\nvar a, b : integer;\nbegin\n  a := -32768;\n  b := a;\n"
     "  writeln(a div -1, ' ', b - 1, ' ', a * 300, ' ', -7 mod 3, ' ', 7 mod -3, ' ', -7 div 2);\n"
     "  if b < 0 then write('neg ');\n  if not (b >= 0) then write('still ');\n  while b < -32760 do b := b + 3;\n"
     "  writeln(b);\nend.\n",
     "", "-32768 32767 0 -1 1 -3\r\nneg still -32759\r\n"},
    {"an empty write to a file just opened holds nothing: the files after it still work",
     "program p;\nvar f : text;\n    s : string;\nbegin\n  open_for_writing(f, 'e.txt');\n"
     "  write(f, '');\n  close_file(f);\n  open_for_writing(f, 'e.txt');\n  write(f, '', 'ok');\n"
     "  close_file(f);\n  open_for_reading(f, 'e.txt');\n  readln(f, s);\n  writeln(s);\nend.\n",
     "", "ok\r\n"},
    {"input and output given to text parameters, as a listing's own files are",
     "program p;\nvar n : integer;\nprocedure show(var f : text; k : integer);\nbegin\n"
     "  writeln(f, 'k is ', k);\nend;\nprocedure take(var f : text);\nbegin\n"
     "  readln(f, n);\n  if not eof(f) then write('more ');\nend;\nbegin\n  take(input);\n"
     "  show(output, n + 1);\nend.\n",
     "41\n7\n", "more k is 42\r\n"},
    {"a listing saved the old way: CR LF line ends and a Ctrl-Z after the end",
     "program p;\r\nbegin\r\n  writeln('old')\r\nend.\r\n\x1a", "", "old\r\n"},
    {"field widths for integers, characters, strings and booleans",
     "program p;\nbegin\n  writeln(42:5, 'x':3, 'ab':4, true:6, -5:1, 'long':2);\nend.\n",
     "", "   42  x  ab  TRUE-5long\r\n"},
    {"reals: fixed with decimals, scientific with a width or none",
     "program p;\nvar r : real;\nbegin\n  r := 22 / 7;\n"
     "  writeln(r:10:4, '|', r:12, '|', r, '|', -0.00001:8:4);\nend.\n",
     "", "    3.1429| 3.14286E+00| 3.1428571429E+00| -0.0000\r\n"},
    {"the standard functions",
     "program p;\nbegin\n  writeln(ord('A'), chr(66), succ(1), pred('b'), abs(-3), sqr(4), odd(3),"
     " trunc(-2.7), round(2.5), round(-2.5), sqrt(16.0):0:1, length('abc'));\nend.\n",
     "", "65B2a316TRUE-23-34.03\r\n"},
    {"strings: join, cut at the declared length, copy, pos, insert, delete, index",
     "program p;\nvar s : string[6];\n    t : string;\nbegin\n  s := 'abc' + 'defgh';\n"
     "  t := s;\n  insert('XY', t, 2);\n  delete(t, 5, 2);\n  t[1] := 'Z';\n"
     "  writeln(s, ' ', t, ' ', copy(t, 2, 3), ' ', pos('cd', s), ' ', concat('a', 'b', 'c'));\nend.\n",
     "", "abcdef ZXYbef XYb 3 abc\r\n"},
    {"procedures: value and var parameters, nesting, recursion, function results",
     "program p;\nvar n : integer;\n"
     "function fact(k : integer) : integer;\nbegin\n  if k <= 1 then fact := 1 else fact := k * fact(k - 1);\nend;\n"
     "procedure outer(step : integer; var total : integer);\n  procedure add;\n  begin\n    total := total + step;\n  end;\n"
     "begin\n  add;\n  add;\nend;\n"
     "begin\n  n := 1;\n  outer(20, n);\n  writeln(n, ' ', fact(7));\nend.\n",
     "", "41 5040\r\n"},
    {"records, arrays of two dimensions, typed constants, enumerations",
     "program p;\ntype colour = (red, green, blue);\n  point = record x, y : integer; end;\n"
     "const primes : array[1..4] of integer = (2, 3, 5, 7);\n"
     "var g : array[1..2, 1..3] of char;\n    a, b : point;\n    c : colour;\nbegin\n"
     "  a.x := 1; a.y := 2; b := a; a.x := 9;\n  g[2, 3] := 'q';\n"
     "  for c := red to blue do write(ord(c));\n"
     "  writeln(' ', b.x, a.x, ' ', g[2][3], ' ', primes[4]);\nend.\n",
     "", "012 19 q 7\r\n"},
    {"with: a record's fields by their names, at a fixed place, an index or a var parameter",
     "program p;\ntype person = record name : string[5]; age : integer; end;\n"
     "var people : array[1..2] of person;\n    one : person;\n    i : integer;\n"
     "procedure older(var who : person);\nbegin\n  with who do age := age + 1;\nend;\nbegin\n"
     "  with one do\n  begin\n    name := 'Ann';\n    age := 30;\n  end;\n"
     "  for i := 1 to 2 do\n    with people[i] do age := i * 10;\n  older(people[2]);\n  older(one);\n"
     "  writeln(one.name, one.age:3, people[1].age:3, people[2].age:3);\nend.\n",
     "", "Ann 31 10 21\r\n"},
    {"case with lists, ranges and else; in with a set of constants",
     "program p;\nvar c : char;\nbegin\n  for c := 'a' to 'e' do\n    case c of\n"
     "      'a', 'e' : write('V');\n      'b'..'c' : write('-');\n    else write('?');\n    end;\n"
     "  if 'z' in ['x'..'z'] then writeln(' in');\nend.\n",
     "", "V--?V in\r\n"},
    {"loops: downto, while, repeat; a for loop that never starts",
     "program p;\nvar i, n : integer;\nbegin\n  for i := 3 downto 1 do write(i);\n"
     "  for i := 5 to 1 do write('never');\n  n := 0;\n  while n < 3 do n := n + 1;\n"
     "  repeat n := n - 1 until n = 0;\n  writeln(' ', n);\nend.\n",
     "", "321 0\r\n"},
    {"break, continue and exit",
     "program p;\nvar i : integer;\nfunction first_square_over(limit : integer) : integer;\n"
     "var k : integer;\nbegin\n  first_square_over := -1;\n  for k := 1 to 100 do\n"
     "    if k * k > limit then\n    begin\n      first_square_over := k;\n      exit;\n    end;\nend;\n"
     "begin\n  for i := 1 to 10 do\n  begin\n    if odd(i) then continue;\n    if i > 7 then break;\n"
     "    write(i);\n  end;\n  i := 0;\n  repeat\n    i := i + 1;\n    if i = 2 then continue;\n"
     "    write(' r', i);\n  until i >= 3;\n  writeln(' ', first_square_over(50));\n  exit;\n"
     "  writeln('not here');\nend.\n",
     "", "246 r1 r3 8\r\n"},
    {"checking off: a failed opening is a code to test, and the program goes on",
     "program p;\nvar f : text;\nbegin\n  set_io_checking(false);\n  open_for_reading(f, 'none.txt');\n"
     "  writeln(last_io_result, ' ', last_io_result);\n  set_io_checking(true);\n  writeln('on');\nend.\n",
     "", "2 0\r\non\r\n"},
    {"constants follow the precedence of expressions and take brackets",
     "program p;\nconst a = 2 + 3 * 4;\n  b = 10 + 8 div 2;\n  c = (a + b) * 2;\n  d = -(3 - 5) * 2;\n"
     "  e = 7 / 2 + 1;\nvar v : array[1..b] of integer;\nbegin\n  v[14] := c;\n  case 14 of\n"
     "    a: writeln(a, ' ', b, ' ', v[14], ' ', d, ' ', e:0:1);\n  end;\nend.\n",
     "", "14 14 56 4 4.5\r\n"},
    {"every item of a write goes to its statement's file, whatever an item's function does",
     "program p;\nvar f : text;\n    line : string;\nfunction twice(n : integer) : integer;\nbegin\n"
     "  write('twice ');\n  twice := n * 2;\nend;\nbegin\n  open_for_writing(f, 'out.txt');\n"
     "  writeln(f, 'value ', twice(21));\n  close_file(f);\n  open_for_reading(f, 'out.txt');\n"
     "  readln(f, line);\n  writeln(line, ' at the end: ', eof(f), ' ', eoln(f));\n  close_file(f);\nend.\n",
     "", "twice value 42 at the end: TRUE TRUE\r\n"},
    {"a forward function's body leaves out its parameters, and its result type or not",
     "program p;\nfunction is_odd(n : integer) : boolean; forward;\n"
     "function half(n : integer) : integer; forward;\nfunction is_even(n : integer) : boolean;\n"
     "begin\n  if n = 0 then is_even := true else is_even := is_odd(n - 1);\nend;\n"
     "function is_odd;\nbegin\n  if n = 0 then is_odd := false else is_odd := is_even(n - 1);\nend;\n"
     "function half : integer;\nbegin\n  half := n div 2;\nend;\n"
     "begin\n  writeln(is_odd(7), ' ', is_even(7), ' ', half(9));\nend.\n",
     "", "TRUE FALSE 4\r\n"},
    {"a join is cut at 255 characters, insert at the variable's declared length",
     "program p;\nvar t, u : string;\n    s : string[5];\n    g : string[5];\n    i : integer;\nbegin\n"
     "  t := '';\n  for i := 1 to 200 do t := t + 'a';\n  u := t + t + 'b';\n"
     "  s := 'abcd';\n  g := 'keep';\n  insert('XYZ', s, 2);\n"
     "  writeln(length(u), u[255], ' ', s, ' ', length(s), ' ', g);\nend.\n",
     "", "255a aXYZb 5 keep\r\n"},
    {"trunc and round wrap to 16 bits; shifts by a variable and a constant",
     "program p;\nvar a, n : integer;\n    x : real;\nbegin\n  x := 40000.0;\n  a := -1;\n  n := 15;\n"
     "  writeln(trunc(x), ' ', round(-x - 0.7), ' ', trunc(x + 30000.5), ' ', round(x + 0.5));\n"
     "  writeln(a shr n, ' ', a shr 15, ' ', 256 shr 4, ' ', (-1) shr 1, ' ', 1 shl n, ' ', a shr 16);\nend.\n",
     "", "-25536 25535 4464 -25535\r\n1 1 16 32767 -32768 0\r\n"},
    {"today's forms: // comments, empty brackets, the standard files input and output",
     "program p(input, output);\n"
     "// a comment to the end of the line\n"
     "var n : integer;\n"
     "begin\n"
     "  readln(input, n);   // the classic way\n"
     "  writeln();\n"
     "  write(output, 'n is ', n);\n"
     "  writeln(output);\n"
     "  readln();\n"
     "  writeln(eof(input), eoln);\n"
     "end.\n",
     "12\nskip\n", "\r\nn is 12\r\nTRUETRUE\r\n"},
    {"str and val with their codes, a file opened to add to its end, random_real",
     "program p;\n"
     "var s : string;\n"
     "    short : string[4];\n"
     "    n, code : integer;\n"
     "    r : real;\n"
     "    f : text;\n"
     "    line : string;\n"
     "begin\n"
     "  str(42, s);\n"
     "  write('[', s, ']');\n"
     "  str(-7:5, s);\n"
     "  write('[', s, ']');\n"
     "  str(3.14159:8:2, s);\n"
     "  write('[', s, ']');\n"
     "  str(2.5, s);\n"
     "  write('[', s, ']');\n"
     "  str(12345, short);\n"
     "  writeln('[', short, ']');\n"
     "  val('123', n, code);\n"
     "  write(n, ' ', code);\n"
     "  val('12x4', n, code);\n"
     "  write(' ', n, ' ', code);\n"
     "  val(' 40000', n, code);\n"
     "  write(' ', n, ' ', code);\n"
     "  val('2.75', r, code);\n"
     "  write(' ', r:0:2, ' ', code);\n"
     "  val('1.', r, code);\n"
     "  writeln(' ', code);\n"
     "  open_for_writing(f, 'log.txt');\n"
     "  writeln(f, 'first');\n"
     "  close_file(f);\n"
     "  open_for_appending(f, 'log.txt');\n"
     "  writeln(f, 'second');\n"
     "  close_file(f);\n"
     "  open_for_reading(f, 'log.txt');\n"
     "  while not eof(f) do\n"
     "  begin\n"
     "    readln(f, line);\n"
     "    write(line, ' ');\n"
     "  end;\n"
     "  close_file(f);\n"
     "  r := random_real;\n"
     "  writeln(r >= 0.0, r < 1.0);\n"
     "end.\n",
     "", "[42][   -7][    3.14][ 2.5000000000E+00][1234]\r\n123 0 0 3 0 6 2.75 0 3\r\n"
     "first second TRUETRUE\r\n"},
    {"adding to a file that ends in the end-of-text mark, and to one not there yet",
     "program p;\n"
     "var f : text;\n"
     "    line : string;\n"
     "procedure show(name : string);\n"
     "begin\n"
     "  open_for_reading(f, name);\n"
     "  while not eof(f) do\n"
     "  begin\n"
     "    readln(f, line);\n"
     "    write(line, ' ');\n"
     "  end;\n"
     "  close_file(f);\n"
     "end;\n"
     "begin\n"
     "  open_for_writing(f, 'z.txt');\n"
     "  writeln(f, 'one');\n"
     "  write(f, chr(26));\n"
     "  close_file(f);\n"
     "  open_for_appending(f, 'z.txt');\n"
     "  writeln(f, 'two');\n"
     "  close_file(f);\n"
     "  open_for_appending(f, 'new.txt');\n"
     "  writeln(f, 'made');\n"
     "  close_file(f);\n"
     "  show('z.txt');\n"
     "  show('new.txt');\n"
     "  writeln;\n"
     "end.\n",
     "", "one two made \r\n"},
    {"reading numbers, characters and lines",
     "program p;\nvar a, b : integer;\n    r : real;\n    c : char;\n    s : string[3];\nbegin\n"
     "  readln(a, b);\n  readln(r);\n  read(c);\n  readln;\n  readln(s);\n"
     "  writeln(a + b, ' ', r:0:2, ' ', c, ' ', s);\nend.\n",
     "12 30\n2.5\nxyz\nabcdef\n", "42 2.50 x abc\r\n"},
    {"constants and expressions group to the left: 10 - 3 - 2 is 5, 100 div 10 div 5 is 2",
     "program p;\nconst a = 10 - 3 - 2;\n  b = 100 div 10 div 5;\n  c = 2 * 12 div 4 mod 4;\n"
     "var x, y, z : integer;\nbegin\n  x := 10;\n  y := 3;\n  z := 2;\n"
     "  writeln(a, ' ', b, ' ', c, ' ', x - y - z, ' ', 100 div x div 5, ' ', 10 - 3 - 2);\nend.\n",
     "", "5 2 2 5 2 5\r\n"},
    {"and and or stop as soon as the result is known: the right side is not evaluated",
     "program p;\nvar z : integer;\nfunction noisy(b : boolean) : boolean;\nbegin\n"
     "  write('[noisy]');\n  noisy := b;\nend;\nbegin\n  z := 0;\n"
     "  if false and (1 div z = 0) then write('no');\n  if true or (1 div z = 0) then write('or ');\n"
     "  if not (false and noisy(true)) then write('and ');\n  if true or noisy(false) then write('or ');\n"
     "  if true and noisy(true) then write(' both');\n  writeln;\nend.\n",
     "", "or and or [noisy] both\r\n"},
    {"val: blanks before and after the number belong to it, one inside does not",
     "program p;\nvar n, code : integer;\n    r : real;\nbegin\n  val('12 ', n, code);\n"
     "  write(n, ' ', code);\n  val('  7  ', n, code);\n  write(' ', n, ' ', code);\n"
     "  val('1 2', n, code);\n  write(' ', n, ' ', code);\n  val('2.5 ', r, code);\n"
     "  writeln(' ', r:0:1, ' ', code);\nend.\n",
     "", "12 0 7 0 0 2 2.5 0\r\n"},
    {"copy from an index below 1 starts at 1, past the end gives ''; pos of '' is 0",
     "program p;\nvar s : string;\nbegin\n  s := 'abcdef';\n"
     "  writeln('[', copy(s, 0, 3), '][', copy(s, -2, 4), '][', copy(s, 7, 2), '][', copy(s, 5, 10),"
     " ']', pos('', s), pos('', ''), pos('ef', s));\nend.\n",
     "", "[abc][abcd][][ef]005\r\n"},
    {"CR LF on standard input is one line end, as the platform's own output has it",
     "program p;\nvar n, lines : integer;\n    name : string;\nbegin\n  readln(n);\n  readln(name);\n"
     "  write('[', name, ']');\n  lines := 0;\n  while not eof do\n  begin\n    readln(name);\n"
     "    lines := lines + 1;\n  end;\n  writeln(n, ' ', lines, ' [', name, ']');\nend.\n",
     "2\r\nAnn\r\nBob\r\n", "[Ann]2 1 [Bob]\r\n"},
};
// clang-format on

class Runs : public ::testing::TestWithParam<RunCase> {};

// Runs one row. Integer results in the table can be worked out by hand as 16-bit values: 200 * 200
// is 40000, and 40000 - 65536 gives the -25536 expected. In the same way trunc(70000.5) is 70000 -
// 65536 = 4464, and round(-40000.7) is -40001 + 65536 = 25535.
TEST_P(Runs, WriteWhatTheProgramComputes) {
    PipeResult r = run_listing(GetParam().source, GetParam().input);
    // Compared first because a listing that fails its check, or stops with a run-time error,
    // explains itself on standard error. The expectations do not stop the test, so a wrong output
    // and a wrong exit code are still shown after it.
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.output, GetParam().output);
    // This holds for the row that leaves its main block through exit as well: that is a normal
    // end, with code 0.
    EXPECT_EQ(r.exit_code, 0);
}

// ValuesIn takes the whole array, so a new row needs no other change. The tests are numbered by
// their position in it, so a row put in the middle renumbers those after it. The prefix keeps
// these apart from the second table that is run through the same fixture, and has to differ from
// that one's.
INSTANTIATE_TEST_SUITE_P(Table, Runs, ::testing::ValuesIn(run_cases));

// Right programs the checker once refused.
// clang-format off
const RunCase accepted_cases[] = {
    {"bounds and ranges that start with a bracket",
     "program p;\nconst n = 10;\ntype r = (n - 1)..(n + 1);\n"
     "var a : array[(n - 6)..(n div 2)] of integer;\n    b : array[(n)..(n) * 2] of integer;\n"
     "    x : r;\n    i, sum : integer;\nbegin\n  sum := 0;\n"
     "  for i := 4 to 5 do a[i] := i * 10;\n  for i := 4 to 5 do sum := sum + a[i];\n"
     "  b[20] := 3;\n  x := 11;\n  writeln(sum, ' ', x, ' ', b[20]);\nend.\n",
     "", "90 11 3\r\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Accepted, Runs, ::testing::ValuesIn(accepted_cases));

// One program that has to stop with a run-time error. The code is checked in three places: in the
// platform's report, in the line that names the listing, and as the exit code of the process. A
// Unix exit status keeps just 8 bits, so a row with a code above 255 could not pass.
struct FailCase {
    const char* what;
    const char* source;
    const char* input;
    int code;
    int line;
    // The text runs up to the line end and includes any detail the runner adds, such as the name
    // of the file that was not found.
    const char* meaning;  // as the listing's line on standard error says it
};

void PrintTo(const FailCase& c, std::ostream* out) {
    *out << c.what;
}

const FailCase fail_cases[] = {
    {"division by zero",
     "program p;\nvar z : integer;\nbegin\n  z := 0;\n  writeln(1 div z);\nend.\n", "", 200, 5,
     "division by zero"},
    {"real division by zero",
     "program p;\nvar z : real;\nbegin\n  z := 0;\n  writeln(1 / z);\nend.\n", "", 200, 5,
     "division by zero"},
    {"an index outside the array",
     "program p;\nvar a : array[1..3] of integer;\n    i : integer;\nbegin\n  i := 4;\n  a[i] := "
     "1;\nend.\n",
     "", 201, 6, "range check error"},
    {"a string's length changed through s[0]",
     "program p;\nvar s : string[3];\nbegin\n  s := 'ab';\n  s[0] := chr(200);\nend.\n", "", 201, 5,
     "range check error"},
    {"recursion without end",
     "program p;\nprocedure down(n : integer);\nbegin\n  down(n + 1);\nend;\nbegin\n  "
     "down(1);\nend.\n",
     "", 202, 4, "stack overflow"},
    {"a number that cannot be read", "program p;\nvar n : integer;\nbegin\n  readln(n);\nend.\n",
     "abc\n", 106, 4, "invalid numeric format"},
    {"a file that is not there",
     "program p;\nvar f : text;\nbegin\n  open_for_reading(f, 'nothing.txt');\nend.\n", "", 2, 4,
     "file not found: nothing.txt"},
    {"a real too large",
     "program p;\nvar r : real;\n    i : integer;\nbegin\n  r := 1e30;\n"
     "  for i := 1 to 10 do r := r * r;\nend.\n",
     "", 205, 6, "floating point overflow"},
};

// A fixture of its own, because the row type is part of TestWithParam and these rows carry a code,
// a line and a meaning in place of an expected output.
class Failures : public ::testing::TestWithParam<FailCase> {};

// The platform's report on the console, its code as the exit code, the listing line after it.
TEST_P(Failures, ReportTheErrorAndTheListingLine) {
    PipeResult r = run_listing(GetParam().source, GetParam().input);
    char report[32];
    // The code is padded to three digits, so code 2 is looked for as "Runtime error 002 at ". What
    // the platform prints after "at " is not compared. The text takes 21 characters and its
    // terminator, which fits the buffer.
    std::snprintf(report, sizeof report, "Runtime error %03d at ", GetParam().code);
    // Searched for anywhere in the output, since whatever the program wrote before it failed comes
    // ahead of the report.
    EXPECT_NE(r.output.find(report), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_code, GetParam().code);
    // The longest line now, for the missing file, has 62 characters. snprintf cuts what does not
    // fit, and the cut would take the final line end with it, so a much longer meaning in the
    // table needs a larger buffer here.
    char line[128];
    std::snprintf(line, sizeof line, "P.PAS:%d: run-time error %03d here: %s\n", GetParam().line,
                  GetParam().code, GetParam().meaning);
    // With standard output not a terminal the report is on standard error too, before the line.
    std::string errors = r.errors;
    // The report ends with a full stop and a line end. Looking for the two together passes over a
    // full stop inside a line, such as the one in P.PAS.
    size_t report_end = errors.find(".\n");
    // Nothing may come before the report on standard error. This check and the next are ASSERTs
    // because the last step depends on them: if the end were not found, npos + 2 would wrap round
    // to 1 and the comparison would be made on the wrong text.
    ASSERT_EQ(errors.find(report), 0u) << errors;
    ASSERT_NE(report_end, std::string::npos) << errors;
    // Skips the two characters of ".\n" and compares all that is left, so any further text after
    // the listing line fails the test too.
    EXPECT_EQ(errors.substr(report_end + 2), line);
}

// The prefix Table can be used again here, because a prefix has to be unique only within its own
// suite.
INSTANTIATE_TEST_SUITE_P(Table, Failures, ::testing::ValuesIn(fail_cases));

// The writeln stands before both mistakes, so the empty output shows that the whole listing is
// checked before its first statement runs. Both unknown names have to be reported: the checker
// goes on after the first.
TEST(Runner, AProgramWithErrorsDoesNotRun) {
    PipeResult r =
        run_listing("program p;\nbegin\n  writeln('started');\n  x := 1;\n  y := 2;\nend.\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, "");
    // The source line is shown with two blanks added in front of its own indentation, and the
    // caret moves with it: column 3 puts 2 + 2 = 4 blanks before the caret.
    EXPECT_EQ(r.errors,
              "P.PAS:4:3: error: unknown name 'x'\n    x := 1;\n    ^\n"
              "P.PAS:5:3: error: unknown name 'y'\n    y := 2;\n    ^\n");
}

// The 'a' has no line end after it, so this also shows that halt does not lose text already
// written, even when the line is unfinished.
TEST(Runner, HaltEndsWithItsCode) {
    PipeResult r =
        run_listing("program p;\nbegin\n  write('a');\n  halt(3);\n  write('b');\nend.\n");
    EXPECT_EQ(r.output, "a");
    EXPECT_EQ(r.exit_code, 3);
}

// Writes a file, then reads it back both as a line and as a number. 12:4 is stored as "  12";
// readln into an integer passes over the two blanks, and the loop adds that one number to 0, which
// gives the 12 in the output.
TEST(Runner, WritesAndReadsTextFilesByName) {
    std::filesystem::path dir = e2e::make_temp_dir("runner-files");
    SessionOptions options;
    options.working_directory = dir;
    PipeResult r = run_listing(
        "program p;\nvar f : text;\n    line : string;\n    n, total : integer;\nbegin\n"
        "  open_for_writing(f, 'out.txt');\n  writeln(f, 'first line');\n  writeln(f, 12:4);\n"
        "  close_file(f);\n  open_for_reading(f, 'out.txt');\n  readln(f, line);\n  total := 0;\n"
        "  while not eof(f) do\n  begin\n    readln(f, n);\n    total := total + n;\n  end;\n"
        "  close_file(f);\n  writeln(line, ' ', total);\nend.\n",
        "", options);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.output, "first line 12\r\n");
    // Compared from outside the program, so it checks what is really on disk: CR LF after both
    // lines, the field width kept as blanks, and no end-of-text mark added on closing.
    EXPECT_EQ(e2e::read_file(dir / "out.txt"), "first line\r\n  12\r\n");
}

TEST(Runner, PrinterGetsItsLines) {
    std::filesystem::path dir = e2e::make_temp_dir("runner-printer");
    SessionOptions options;
    options.working_directory = dir;
    // Sends the printer's output to a file in the test's own directory, where it can be read after
    // the run.
    options.printer = dir / "printer.out";
    // Through a var parameter too: the printer is opened because the listing names it.
    PipeResult r = run_listing(
        "program p;\nprocedure report(var f : text);\nbegin\n  writeln(f, 'to paper', 7:3);\nend;\n"
        "begin\n  report(printer);\nend.\n",
        "", options);
    // The printer's text does not show up in the output, so both streams are added to the message
    // to explain a failed run.
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    // The width of 3 turns 7 into two blanks and the digit, directly after the text.
    EXPECT_EQ(e2e::read_file(dir / "printer.out"), "to paper  7\r\n");
}

// --check runs nothing and reports every file; the exit code says whether all were clean.
TEST(Runner, CheckOnlyTakesManyFiles) {
    // GOOD.PAS would write 'ran' if it were executed, so the empty outputs below prove that
    // --check stops after checking.
    std::filesystem::path dir = e2e::make_temp_dir("runner-check");
    e2e::write_file(dir / "GOOD.PAS", "program good;\nbegin\n  writeln('ran');\nend.\n");
    e2e::write_file(dir / "BAD.PAS", "program bad;\nbegin\n  writeln(nothing);\nend.\n");
    SessionOptions options;
    options.working_directory = dir;
    // Naming the same file twice is allowed and does not change the exit code.
    options.arguments = {"--check", "GOOD.PAS", "GOOD.PAS"};
    PipeResult clean = e2e::run_with_pipes("runlisting", "", options);
    EXPECT_EQ(clean.exit_code, 0);
    EXPECT_EQ(clean.output, "");
    // The list mixes a good listing, a bad one, a missing file and a directory. A failure does not
    // end the run: the messages come in the order of the arguments, and GOOD.PAS adds nothing to
    // them.
    options.arguments = {"--check", "GOOD.PAS", "BAD.PAS", "MISSING.PAS", "."};
    PipeResult dirty = e2e::run_with_pipes("runlisting", "", options);
    // A file that cannot be opened or read counts as a failed check, code 1; code 2 is kept for a
    // command line that is wrong in itself.
    EXPECT_EQ(dirty.exit_code, 1);
    EXPECT_EQ(dirty.output, "");
    // Column 11 is where the name starts, after two blanks and "writeln(", so the caret has 2 + 10
    // = 12 blanks before it. The directory gets "cannot read" where the missing file gets "cannot
    // open".
    EXPECT_EQ(dirty.errors,
              "BAD.PAS:3:11: error: unknown name 'nothing'\n    writeln(nothing);\n"
              "            ^\nrunlisting: cannot open MISSING.PAS\nrunlisting: cannot read .\n");
}

}  // namespace

// The runner's own command line, as a Unix command's: --help and --version on standard output,
// anything it cannot take a usage error on standard error with exit code 2.
TEST(Runner, CommandLine) {
    // SessionOptions and PipeResult can still be used here, after the unnamed namespace has
    // closed, because its names stay visible in the rest of the file. No working directory is set,
    // since none of these runs gets as far as a listing.
    SessionOptions options;
    options.arguments = {"--help"};
    PipeResult help = e2e::run_with_pipes("runlisting", "", options);
    EXPECT_EQ(help.exit_code, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // this way and leaves the rest of the help free to change.
    EXPECT_EQ(help.output.rfind("Usage: runlisting FILE.PAS", 0), 0u) << help.output;
    options.arguments = {"--version"};
    PipeResult version = e2e::run_with_pipes("runlisting", "", options);
    EXPECT_EQ(version.exit_code, 0);
    // The blank at the end is part of the match; the version that follows it is not compared, so a
    // new one does not break the test.
    EXPECT_EQ(version.output.rfind("runlisting (tutorial-disk) ", 0), 0u) << version.output;
    // No argument at all, an unknown option, two listings without --check, and --check without a
    // file. A.PAS and B.PAS need not exist, because the number of arguments is enough to refuse
    // them.
    const std::vector<std::string> bad[] = {{}, {"--bogus"}, {"A.PAS", "B.PAS"}, {"--check"}};
    for (const auto& arguments : bad) {
        options.arguments = arguments;
        PipeResult r = e2e::run_with_pipes("runlisting", "", options);
        // Names the failing command line by its first argument. The empty list has no element 0,
        // so it gets a text of its own.
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.output, "");
        // The usage text may stand anywhere on standard error, which leaves room for a message
        // ahead of it.
        EXPECT_NE(r.errors.find("Usage: runlisting"), std::string::npos) << r.errors;
    }
}

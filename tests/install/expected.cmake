# What each installed-library program (tests/install/programs/, and `hello`, the
# README's first example) must print and how it must end; see zorv_expect in
# cmake/install_test_support.cmake. Panic reports name the program's own source file
# (without its extension), wherever the checkout is.

zorv_expect(hello STDOUT "1 + 2 =    3\n")

zorv_expect(formatting STDOUT [=[[     r] [l     ] [  c   ] [***f***]
+7 -0042 0xff 0b101 10 BEEF
1.5 3.142 1.2345e3 0.1 2 2.0
a-b-a [   w] [xy]
{literal} "quote\"d\n" 'é'
[   (3, -4)] Point { x: 3, y: -4 }
Point {
    x: 3,
    y: -4,
}
40+2=42 (7 bytes)
]=])

zorv_expect(collections STDOUT [=[["alpha", "beta", "", "gamma"] 4
alpha; beta; ; gamma Some(6) None
STRASSE padded
[1, 3, 3, 5, 9] len 5 popped Some(0)
boxed [1, 3, 3, 5, 9] held 2
{"and": 1, "cat": 2, "dog": 1, "saw": 1, "the": 3}
the: 3
removed dog: Some(1), now 4 keys
{1, 4, 7} contains 4: true
]=])

zorv_expect(threads STDOUT [=[counter 4000 results 60
named: Some("worker") main: Some("main")
condvar delivered Some(42)
two readers: v1 v1
after write: v1+v2
]=])

zorv_expect(streams INPUT "one\ntwo\n\nlast" STDOUT [=[1: "one\n"
2: "two\n"
3: "\n"
4: "last"
4 lines read
cursor: "x\n" then "yz"]=]
  STDERR "^to standard error: write ok true\n$")

zorv_expect(panics STATUS 101 STDOUT [=[ok: 7
drop inside
caught Str: literal
hook: formatted 2
caught String: formatted 2
drop main frame
]=]
  STDERR "^thread 'main' panicked at 'literal', [^\n]*/panics:[0-9]+:[0-9]+\nnote: [^\n]*ZORV_BACKTRACE[^\n]*\nthread 'main' panicked at 'index out of bounds: the len is 3 but the index is 7', [^\n]+\n$")

zorv_expect(process ARGS one "two words" STATUS 3 STDOUT [=[3 arguments
arg "one"
arg "two words"
exiting with 3]=])

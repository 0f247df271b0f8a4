// The functions that may be on the stack while the program waits (what
// Asyncify instruments): found over direct calls, indirect calls by the
// table's functions of their type, and never through a function that the
// build knows never to wait; and read from a real module.
import assert from "node:assert/strict";
import test from "node:test";

import { listed, namePattern, readProgram, uninstrumented, waitingFunctions } from "../../../web/waiting_calls.mjs";

// A program of named functions: [name, type, calls by name, indirect types];
// the imports are those named "import ...".
function program(rows) {
  const bare = (name) => name.replace(/^import /, "");
  const index = new Map(rows.map(([name], i) => [bare(name), i]));
  return rows.map(([name, type, calls = [], indirect = []]) => ({
    name: bare(name),
    type,
    imported: name.startsWith("import "),
    calls: calls.map((c) => index.get(c)),
    indirect,
  }));
}

test("a function waits when a path of calls from it can reach a waiting import", () => {
  const v = "(i32)->()";
  const w = "(i32,i32)->()";
  const cases = [
    // [what, functions, the table's, never waits, those that wait]
    [
      "a direct call of the wait",
      [
        ["import __asyncjs__wait", v],
        ["a", v, ["__asyncjs__wait"]],
      ],
      [],
      [],
      ["a"],
    ],
    [
      "through a chain, not the callers' siblings",
      [
        ["import emscripten_sleep", v],
        ["a", v, ["emscripten_sleep"]],
        ["b", v, ["a"]],
        ["c", v, ["b"]],
        ["d", v],
      ],
      [],
      [],
      ["a", "b", "c"],
    ],
    [
      "an import that does not wait",
      [
        ["import show", v],
        ["a", v, ["show"]],
      ],
      [],
      [],
      [],
    ],
    [
      "an indirect call of a type whose table function waits",
      [
        ["import __asyncjs__wait", v],
        ["a", v, ["__asyncjs__wait"]],
        ["b", w, [], [v]],
      ],
      ["a"],
      [],
      ["a", "b"],
    ],
    [
      "an indirect call of another type does not",
      [
        ["import __asyncjs__wait", v],
        ["a", v, ["__asyncjs__wait"]],
        ["b", w, [], [w]],
      ],
      ["a"],
      [],
      ["a"],
    ],
    [
      "a waiting function out of the table is no indirect call's",
      [
        ["import __asyncjs__wait", v],
        ["a", v, ["__asyncjs__wait"]],
        ["b", w, [], [v]],
      ],
      [],
      [],
      ["a"],
    ],
    [
      "a cycle through the table",
      [
        ["import __asyncjs__wait", v],
        ["a", v, ["c"], [w]],
        ["b", w, ["a"]],
        ["c", v, ["__asyncjs__wait"]],
      ],
      ["b"],
      [],
      ["a", "b", "c"],
    ],
    [
      "nothing waits through a function that never does",
      [
        ["import __asyncjs__wait", v],
        ["a", v, ["__asyncjs__wait"]],
        ["operator new(unsigned long)", w, [], [v]],
      ],
      ["a"],
      ["operator.new*"],
      ["a"],
    ],
  ];
  for (const [what, rows, table, never, expected] of cases) {
    const fs = program(rows);
    const byName = (names) => names.map((n) => fs.findIndex((f) => f.name === n));
    const got = waitingFunctions(fs, byName(table), never.map(namePattern));
    assert.deepEqual(
      got.map((i) => fs[i].name),
      expected,
      what,
    );
  }
});

test("names go into Asyncify's list as its lists read them", () => {
  const cases = [
    ["vm::Keyboard::waitKey()", "vm::Keyboard::waitKey()"],
    ["f(char const*, int)", "f(char const*, int)"],
    ["vm::WebBackend::~WebBackend().1", "vm::WebBackend::~WebBackend()*1"],
    ["bool vm::operator<(vm::Place const&, vm::Place const&)", "bool vm::operator*"],
  ];
  for (const [name, line] of cases) assert.equal(listed(name), line);
  assert.ok(namePattern("std::__2::__throw_*").test("std::__2::__throw_length_error(char const*)"));
  assert.ok(namePattern("operator.new*").test("operator new(unsigned long)"));
  assert.ok(!namePattern("pop_arg").test("pop_args"));
});

// A module: an import "wait" (which waits) and the exceptions' "invoke_v";
// "f" calling wait directly, "g" calling f through the table (when
// `indirect`), "h" calling f through `invoke`; a global that "f" reads when
// `instrumented`, and an "asyncify_start_unwind" that sets it.
function module({ instrumented = true, indirect = true, invoke = "invoke_v" } = {}) {
  const str = (s) => [s.length, ...Buffer.from(s)];
  const section = (id, body) => [id, body.length, ...body];
  const vec = (items) => [items.length, ...items.flat()];
  const types = section(
    1,
    vec([
      [0x60, 0, 0],
      [0x60, 1, 0x7f, 0],
    ]),
  );
  const imports = section(
    2,
    vec([
      [...str("env"), ...str("w"), 0, 0],
      [...str("env"), ...str("i"), 0, 1],
    ]),
  );
  const funcs = section(3, vec([[0], [0], [0], [0]]));
  const table = section(4, vec([[0x70, 0, 2]]));
  const globals = section(6, vec([[0x7f, 1, 0x41, 0, 0x0b]]));
  const elems = section(9, vec([[0, 0x41, 1, 0x0b, ...vec([[2]])]]));
  const body = (code) => [code.length + 1, 0, ...code];
  const f = body([...(instrumented ? [0x23, 0, 0x1a] : []), 0x10, 0, 0x0b]);
  const g = body([...(indirect ? [0x41, 1, 0x11, 0, 0] : []), 0x0b]);
  const start = body([0x41, 3, 0x24, 0, 0x0b]);
  const h = body([0x41, 1, 0x10, 1, 0x0b]);
  const code = section(10, vec([f, g, start, h]));
  const names = vec(["__asyncjs__wait", invoke, "f", "g", "asyncify_start_unwind", "h"].map((n, i) => [i, ...str(n)]));
  const custom = section(0, [...str("name"), 1, names.length, ...names]);
  return Buffer.from([
    ...[0, 0x61, 0x73, 0x6d, 1, 0, 0, 0],
    ...[...types, ...imports, ...funcs, ...table, ...globals, ...elems, ...code, ...custom],
  ]);
}

test("a module's calls are read, and the page's program checked against the list", () => {
  const read = readProgram(module());
  const names = (is) => is.map((i) => read.functions[i].name);
  // The slot that invoke_v is given is a call, not an address taken; so
  // where it stands for a function with 64-bit values.
  assert.deepEqual(names(read.table), ["f"]);
  for (const invoke of ["invoke_v", "legalimport$invoke_v"]) {
    const only = readProgram(module({ indirect: false, invoke }));
    assert.deepEqual(only.table, [], invoke);
    assert.deepEqual(
      waitingFunctions(only.functions, only.table).map((i) => only.functions[i].name),
      ["f", "h"],
      invoke,
    );
  }
  const waiting = waitingFunctions(read.functions, read.table);
  assert.deepEqual(names(waiting), ["f", "g", "h"]);
  // Only f is instrumented in the module.
  assert.deepEqual(uninstrumented(read, read, waiting), ["g", "h"]);
  assert.deepEqual(uninstrumented(read, readProgram(module({ instrumented: false })), waiting), ["f", "g", "h"]);
  assert.deepEqual(uninstrumented(read, read, [waiting[0]]), []);
  const lacking = { functions: read.functions.filter((f) => f.name !== "h") };
  assert.match(uninstrumented(read, lacking, waiting)[0], /not the one analysed/);
});

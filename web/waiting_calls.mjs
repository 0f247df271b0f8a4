// Which functions of the program can be on the stack while it waits for the
// browser, found in the program itself: Asyncify instruments only these
// (ASYNCIFY_ONLY), where by itself it takes every indirect call for one that
// may wait and instruments nearly the whole program.
//
// A function waits when it calls a waiting import or a function that waits,
// or makes an indirect call that can land on one. An indirect call can land
// only on a function of its type (the engine checks it at the call) whose
// table slot the program names somewhere: as a constant in its code, a
// global's value or a word of its data (a vtable's entry). The exceptions'
// invoke_* imports call the table too: given a constant slot, they are a
// direct call of that function, else an indirect call of their type.
//
// The program is read from a link of the page's program with names and
// nothing instrumented (its functions the same as the page's), and the list
// is written; then the page's program, linked with the list and with names,
// is checked (--check): every function that may wait must be instrumented,
// else it is removed and the build fails; once right, its names are dropped.
// The functions that the build knows never to wait (patterns as Asyncify's
// lists write them) are left out, and so is what waits only through them.
//   node web/waiting_calls.mjs ANALYSED.wasm LIST.txt [NEVER_WAITS...]
//   node web/waiting_calls.mjs --check ANALYSED.wasm PAGE.wasm [NEVER_WAITS...]
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

// The imports that wait: those that emscripten's Asyncify takes for waiting
// by default (EM_ASYNC_JS's among them).
export const kWaitingImports = [
  /^__asyncjs__/,
  /^emscripten_sleep$/,
  /^emscripten_wget/,
  /^emscripten_idb_/,
  /^emscripten_scan_registers$/,
  /^emscripten_lazy_load_code$/,
  /^emscripten_fiber_swap$/,
  /^SDL_Delay$/,
  /^fd_sync$/,
  /^__wasi_fd_sync$/,
  /^_emval_await$/,
  /^_dlopen_js$/,
];

// The functions that can be on the stack during a wait, by index, given
// `functions`: for each, {name, type (a signature as text), imported,
// calls (indexes called directly), indirect (the signatures it calls
// through the table)}; `table`: the indexes of those that an indirect call
// may land on; `neverWaits`: patterns of names that never wait.
export function waitingFunctions(functions, table, neverWaits = []) {
  const waits = functions.map((f) => f.imported && kWaitingImports.some((p) => p.test(f.name)));
  const never = functions.map((f) => neverWaits.some((p) => p.test(f.name)));
  const byType = new Map();
  for (const i of new Set(table)) {
    const t = functions[i].type;
    if (!byType.has(t)) byType.set(t, []);
    byType.get(t).push(i);
  }
  const typeWaits = new Map();
  for (let changed = true; changed;) {
    changed = false;
    for (const [t, members] of byType)
      if (!typeWaits.get(t) && members.some((i) => waits[i])) {
        typeWaits.set(t, true);
        changed = true;
      }
    functions.forEach((f, i) => {
      if (waits[i] || never[i]) return;
      if (f.calls.some((c) => waits[c]) || f.indirect.some((t) => typeWaits.get(t))) {
        waits[i] = true;
        changed = true;
      }
    });
  }
  return functions.map((_, i) => i).filter((i) => waits[i] && !functions[i].imported);
}

// ---- Reading the program.

class Reader {
  constructor(bytes, at = 0, end = bytes.length) {
    this.b = bytes;
    this.at = at;
    this.end = end;
  }
  byte() {
    if (this.at >= this.end) throw new Error("the program ends inside a section");
    return this.b[this.at++];
  }
  u32() {
    let v = 0;
    let shift = 0;
    for (;;) {
      const b = this.byte();
      v += (b & 0x7f) * 2 ** shift;
      if (!(b & 0x80)) return v;
      shift += 7;
    }
  }
  sleb() {
    let v = 0;
    let shift = 0;
    for (;;) {
      const b = this.byte();
      v += (b & 0x7f) * 2 ** shift;
      shift += 7;
      if (!(b & 0x80)) return b & 0x40 ? v - 2 ** shift : v;
    }
  }
  skipLeb() {
    while (this.byte() & 0x80);
  }
  name() {
    const n = this.u32();
    const s = Buffer.from(this.b.subarray(this.at, this.at + n)).toString("utf8");
    this.at += n;
    return s;
  }
  skip(n) {
    this.at += n;
  }
}

const valType = (b) =>
  ({ 0x7f: "i32", 0x7e: "i64", 0x7d: "f32", 0x7c: "f64", 0x7b: "v128", 0x70: "funcref", 0x6f: "externref" })[b];

function readTypes(r) {
  const types = [];
  for (let n = r.u32(); n > 0; --n) {
    if (r.byte() !== 0x60) throw new Error("a type that is no function's");
    const params = [];
    for (let k = r.u32(); k > 0; --k) params.push(valType(r.byte()));
    const results = [];
    for (let k = r.u32(); k > 0; --k) results.push(valType(r.byte()));
    types.push({ params, results });
  }
  return types;
}

const signature = (t) => `(${t.params.join(",")})->(${t.results.join(",")})`;

function skipLimits(r) {
  const flags = r.byte();
  r.skipLeb();
  if (flags & 1) r.skipLeb();
}

// A constant expression: an offset, a global's value, or an element's
// entry (ref.func N): the constant (`value`), else the function it names.
function constExpr(r, value = false) {
  let got = null;
  for (;;) {
    const op = r.byte();
    if (op === 0x0b) return got;
    if (op === 0x41) {
      const v = r.sleb();
      if (value) got = v;
    } else if (op === 0x42 || op === 0x23) r.skipLeb();
    else if (op === 0xd2) {
      const f = r.u32();
      if (!value) got = f;
    } else if (op === 0xd0) r.byte();
    else throw new Error(`opcode 0x${op.toString(16)} in a constant expression`);
  }
}

// The element segments: the table's slots, by the function in each.
function readElements(r, slots) {
  for (let n = r.u32(); n > 0; --n) {
    const flags = r.u32();
    if (flags & 2 && !(flags & 1)) r.u32(); // the table
    const offset = flags & 1 ? null : constExpr(r, true);
    if (flags & 3) r.byte(); // the kind or type of the entries
    for (let k = 0, count = r.u32(); k < count; ++k) {
      const f = flags & 4 ? constExpr(r) : r.u32();
      if (offset !== null && f !== null) slots.set(offset + k, f);
    }
  }
}

// How many values an instruction takes from the stack and gives back, for
// those without an index to look up (null: the rest of the block is
// unreachable).
function stackEffect(op) {
  if (op === 0x00 || op === 0x0c || op === 0x0e || op === 0x0f) return null;
  if (op === 0x01) return [0, 0];
  if (op === 0x0d || op === 0x1a || op === 0x21 || op === 0x24) return [1, 0];
  if (op === 0x1b || op === 0x1c) return [3, 1];
  if (op === 0x20 || op === 0x23 || (op >= 0x41 && op <= 0x44) || op === 0x3f || op === 0xd0 || op === 0xd2)
    return [0, 1];
  if (op === 0x22 || op === 0x25 || (op >= 0x28 && op <= 0x35) || op === 0x40 || op === 0xd1) return [1, 1];
  if (op === 0x26 || (op >= 0x36 && op <= 0x3e)) return [2, 0];
  if (op === 0x45 || op === 0x50) return [1, 1];
  if (op >= 0x46 && op <= 0x66) return [2, 1];
  const unary = [
    [0x67, 0x69],
    [0x79, 0x7b],
    [0x8b, 0x91],
    [0x99, 0x9f],
    [0xa7, 0xc4],
  ];
  if (unary.some(([lo, hi]) => op >= lo && op <= hi)) return [1, 1];
  return [2, 1]; // the binary operators, 0x6a-0x78, 0x7c-0x8a, 0x92-0x98, 0xa0-0xa6
}

// The calls of one function's body: direct ones, and those through the
// table, where an exceptions' invoke_* whose table slot is a constant is a
// direct call of that slot's function. Every other constant that names a
// slot may be a function's address.
function readBody(r, types, functions, slots, f, addressed) {
  for (let k = r.u32(); k > 0; --k) {
    r.skipLeb();
    r.byte();
  }
  // The values on the stack: the constant each is, or null; a block's own
  // values above its start; a value below that of an unreachable block is
  // unknown.
  let stack = [];
  const blocks = [];
  const constants = [];
  const pop = (n) => {
    const got = stack.splice(Math.max(0, stack.length - n), n);
    while (got.length < n) got.unshift(null);
    return got;
  };
  const push = (n, v = null) => {
    for (let k = 0; k < n; ++k) stack.push(v);
  };
  const blockType = () => {
    const t = r.sleb();
    if (t >= 0) return types[t].results.length;
    return t === -64 ? 0 : 1;
  };
  while (r.at < r.end) {
    const op = r.byte();
    if (op === 0x10 || op === 0x12) {
      const i = r.u32();
      const callee = functions[i];
      const t = callee.typeOf;
      const args = pop(t.params.length);
      if (callee.invoke) {
        const target = args[0] === null ? undefined : slots.get(args[0].value);
        if (target !== undefined) {
          f.calls.push(target);
          args[0].invoked = true;
        } else f.indirect.push(callee.invoke);
      } else f.calls.push(i);
      push(t.results.length);
    } else if (op === 0x11 || op === 0x13) {
      const t = types[r.u32()];
      r.skipLeb();
      f.indirect.push(signature(t));
      pop(t.params.length + 1);
      push(t.results.length);
    } else if (op === 0x02 || op === 0x03 || op === 0x04) {
      if (op === 0x04) pop(1);
      blocks.push({ stack, results: blockType() });
      stack = [];
    } else if (op === 0x05) stack = [];
    else if (op === 0x0b) {
      const b = blocks.pop();
      if (!b) break; // the body's end
      stack = b.stack;
      push(b.results);
    } else if (op === 0x41) {
      const c = { value: r.sleb(), invoked: false };
      constants.push(c);
      push(1, c);
    } else {
      if (op === 0x23 || op === 0x24) f.globals.add(r.u32());
      else if (op === 0x0c || op === 0x0d || (op >= 0x20 && op <= 0x26) || op === 0xd2) r.skipLeb();
      else if (op === 0x0e) {
        for (let k = r.u32() + 1; k > 0; --k) r.skipLeb();
      } else if (op === 0x1c) {
        for (let k = r.u32(); k > 0; --k) r.byte();
      } else if (op >= 0x28 && op <= 0x3e) {
        r.skipLeb();
        r.skipLeb();
      } else if (op === 0x3f || op === 0x40 || op === 0xd0) r.byte();
      else if (op === 0x42) r.skipLeb();
      else if (op === 0x43) r.skip(4);
      else if (op === 0x44) r.skip(8);
      else if (op === 0xfc) {
        const sub = r.u32();
        if (sub === 8 || sub === 12 || sub === 14) {
          r.skipLeb();
          r.skipLeb();
        } else if (sub === 9 || sub === 13 || (sub >= 15 && sub <= 17)) r.skipLeb();
        else if (sub === 10) r.skip(2);
        else if (sub === 11) r.skip(1);
        else if (sub > 7) throw new Error(`opcode 0xfc ${sub}`);
        if (sub <= 7) (pop(1), push(1));
        else if (sub === 8 || sub === 10 || sub === 11 || sub === 12 || sub === 14 || sub === 17) pop(3);
        else if (sub === 15) (pop(2), push(1));
        else if (sub === 16) push(1);
        continue;
      } else if (!(
        op <= 0x01 ||
        op === 0x0f ||
        op === 0x1a ||
        op === 0x1b ||
        op === 0xd1 ||
        (op >= 0x45 && op <= 0xc4)
      ))
        throw new Error(`opcode 0x${op.toString(16)} that this reader does not know`);
      const e = stackEffect(op);
      if (e === null) {
        // Nothing after it in this block runs with what the stack held.
        stack = [];
        continue;
      }
      const got = pop(e[0]);
      // A value that is given back unchanged keeps what it was.
      push(e[1], op === 0x22 ? got[0] : null);
    }
  }
  for (const c of constants) if (!c.invoked && slots.has(c.value)) addressed.add(slots.get(c.value));
}

// The exceptions' invoke_*: the import, or the function that stands for it
// where the called function takes or gives 64-bit values (legalfunc$, which
// calls a legalimport$); its letters are the type of the function called.
const kInvoke = /^(?:legalfunc\$|legalimport\$)?invoke_([vijfd])([ijfd]*)$/;
const kLetters = { i: "i32", j: "i64", f: "f32", d: "f64" };
function invokedType(name) {
  const m = kInvoke.exec(name);
  if (!m) return null;
  return signature({ params: [...m[2]].map((c) => kLetters[c]), results: m[1] === "v" ? [] : [kLetters[m[1]]] });
}

// The functions' names of the name section, by index.
function functionNames(bytes) {
  const names = new Map();
  const r = new Reader(bytes, 8);
  while (r.at < bytes.length) {
    const id = r.byte();
    const size = r.u32();
    const s = new Reader(bytes, r.at, r.at + size);
    r.at += size;
    if (id !== 0 || s.name() !== "name") continue;
    while (s.at < s.end) {
      const sub = s.byte();
      const next = s.u32() + s.at;
      if (sub === 1) for (let n = s.u32(); n > 0; --n) names.set(s.u32(), s.name());
      s.at = next;
    }
  }
  return names;
}

// The functions of a program (as waitingFunctions takes them) and those
// that may be called through the table: whose slot is a constant in the
// code (but for an invoke_*'s), a global's value or an aligned word of the
// data (a vtable's entry, a pointer kept in a variable).
export function readProgram(bytes) {
  if (bytes.readUInt32LE(0) !== 0x6d736100) throw new Error("no wasm program");
  const r = new Reader(bytes, 8);
  let types = [];
  const functions = [];
  const slots = new Map();
  const addressed = new Set();
  const address = (v) => {
    if (slots.has(v)) addressed.add(slots.get(v));
  };
  // The names first: they stand at the end, and the imports' own are
  // shortened in an optimised build.
  const names = functionNames(bytes);
  const add = (field, t, imported) => {
    const name = names.get(functions.length) ?? field;
    const f = { name, type: signature(t), typeOf: t, imported, calls: [], indirect: [], globals: new Set() };
    f.invoke = invokedType(name);
    functions.push(f);
  };
  while (r.at < bytes.length) {
    const id = r.byte();
    const size = r.u32();
    const s = new Reader(bytes, r.at, r.at + size);
    r.at += size;
    if (id === 1) types = readTypes(s);
    else if (id === 2) {
      for (let n = s.u32(); n > 0; --n) {
        s.name();
        const name = s.name();
        const kind = s.byte();
        if (kind === 0) add(name, types[s.u32()], true);
        else if (kind === 1) {
          s.byte();
          skipLimits(s);
        } else if (kind === 2) skipLimits(s);
        else if (kind === 3) s.skip(2);
      }
    } else if (id === 3) {
      for (let n = s.u32(); n > 0; --n) add(`function ${functions.length}`, types[s.u32()], false);
    } else if (id === 6) {
      for (let n = s.u32(); n > 0; --n) {
        s.skip(2);
        address(constExpr(s, true));
      }
    } else if (id === 9) readElements(s, slots);
    else if (id === 10) {
      const first = functions.findIndex((f) => !f.imported);
      for (let n = s.u32(), i = first; n > 0; --n, ++i) {
        const bodySize = s.u32();
        readBody(new Reader(bytes, s.at, s.at + bodySize), types, functions, slots, functions[i], addressed);
        functions[i].size = bodySize;
        s.at += bodySize;
      }
    } else if (id === 11) {
      for (let n = s.u32(); n > 0; --n) {
        const flags = s.u32();
        if (flags === 2) s.u32();
        const at = flags === 1 ? 0 : constExpr(s, true);
        const length = s.u32();
        for (let k = (4 - (at % 4)) % 4; k + 4 <= length; k += 4) address(bytes.readUInt32LE(s.at + k));
        s.skip(length);
      }
    }
  }
  for (const f of functions) {
    delete f.typeOf;
    delete f.invoke;
  }
  return { functions, table: [...addressed] };
}

// A name as Asyncify's lists take it, one a line. Emscripten reads ".", "#"
// and "?" in them as a space, "&" and a comma, so each of these stands as a
// wildcard; Asyncify parts the list at the commas outside brackets, so a
// name whose brackets do not pair (as the demangler writes a few casts) is
// cut before its first bracket and ends in a wildcard. Matching more
// functions only instruments more.
export function listed(name) {
  let depth = 0;
  for (const c of name) {
    if ("(<[{".includes(c)) ++depth;
    else if (")>]}".includes(c) && --depth < 0) break;
  }
  const whole = depth === 0 ? name : name.slice(0, name.search(/[(<[{)>\]}]/)) + "*";
  return whole.replace(/[.#?]/g, "*");
}

// A pattern of the build's list of functions that never wait, as
// Asyncify's lists write them: "*" for anything, "." for a space.
export const namePattern = (p) =>
  new RegExp(
    `^${p
      .replace(/[\\^$+?()[\]{}|]/g, "\\$&")
      .replace(/\./g, " ")
      .replace(/\*/g, ".*")}$`,
  );

// The names of the functions in `waiting` (indexes of `analysed`'s, the
// program linked as the page's but with nothing instrumented) that are not
// instrumented in `program`, the page's (linked with the list, with names):
// an instrumented function reads the state that asyncify_start_unwind sets.
// A program whose functions are not the analysed ones is a fault as well.
export function uninstrumented(analysed, program, waiting) {
  const own = (fs) =>
    fs
      .filter((f) => !f.imported)
      .map((f) => `${f.name} ${f.type}`)
      .sort()
      .join("\n");
  if (own(analysed.functions) !== own(program.functions))
    return ["(the page's program is not the one analysed: its functions differ)"];
  const byName = new Map(program.functions.map((f) => [f.name, f]));
  const start = byName.get("asyncify_start_unwind");
  if (!start || start.globals.size === 0) return ["(the page's program has no Asyncify)"];
  const state = [...start.globals];
  return waiting
    .map((i) => analysed.functions[i].name)
    .filter((name) => !state.some((g) => byName.get(name).globals.has(g)));
}

// The program without its name section.
export function withoutNames(bytes) {
  const kept = [bytes.subarray(0, 8)];
  const r = new Reader(bytes, 8);
  while (r.at < bytes.length) {
    const from = r.at;
    const id = r.byte();
    const size = r.u32();
    const s = new Reader(bytes, r.at, r.at + size);
    r.at += size;
    if (!(id === 0 && s.name() === "name")) kept.push(bytes.subarray(from, r.at));
  }
  return Buffer.concat(kept);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const args = process.argv.slice(2);
  const check = args[0] === "--check";
  if (check) args.shift();
  const [input, output, ...never] = args;
  const { functions, table } = readProgram(fs.readFileSync(input));
  const waiting = waitingFunctions(functions, table, never.map(namePattern));
  if (check) {
    // The page's program, its names dropped once it is found right; a
    // wrong one is removed, so that the next build links it again.
    const page = fs.readFileSync(output);
    const missing = uninstrumented({ functions }, readProgram(page), waiting);
    if (missing.length) {
      fs.rmSync(output);
      console.error(`${output}: ${missing.length} of the functions that may wait are not instrumented:`);
      for (const m of missing.slice(0, 20)) console.error(`  ${m}`);
      process.exit(1);
    }
    fs.writeFileSync(output, withoutNames(page));
    process.exit(0);
  }
  const unnamed = waiting.filter((i) => functions[i].name.startsWith("function "));
  if (unnamed.length) {
    console.error(`${input}: functions without names wait (${unnamed.length}); link it with --profiling-funcs`);
    process.exit(1);
  }
  if (!functions.some((f) => f.imported && kWaitingImports.some((p) => p.test(f.name)))) {
    console.error(`${input}: nothing in it waits, so nothing would be instrumented`);
    process.exit(1);
  }
  const names = [...new Set(waiting.map((i) => listed(functions[i].name)))].sort();
  fs.writeFileSync(output, names.join("\n") + "\n");
}

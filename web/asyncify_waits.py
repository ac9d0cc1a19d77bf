#!/usr/bin/env python3
"""The page's waits and the functions that can reach them, for Asyncify.

Only the functions that can be on the stack while the page's game sleeps
are rewritten by Asyncify; the rest of the module stays as the compiler
made it, which keeps the module small.

  asyncify_waits.py waits LIBRARY.js... > WAITS
      The page's waits: the functions of the JavaScript libraries that sleep
      (Asyncify.handleSleep or handleAsync), one a line.
  asyncify_waits.py reaching MODULE WAITS [SIGNATURE...] > ONLY
      The module's functions that can reach a wait, one a line: through
      direct calls, through calls by table (call_indirect, and the runtime's
      invoke_* helpers), counting as a callee every function the table holds
      with the called signature. A '.' in a name, and the number after it,
      are written as '*'. Fails, naming them, when a function the table
      holds can reach a wait and its signature is not one of the SIGNATUREs
      ("i32,f64:" or "i32:i64": the parameters, ':', the results), the types
      that only calls which may sleep have: every call by table of another
      type would be rewritten too, most of them calls that never sleep.
  asyncify_waits.py check MODULE WAITS
      Fails, naming them, when a function that can reach a wait is not
      instrumented by Asyncify in MODULE (built with its function names).
  asyncify_waits.py strip-names MODULE OUT
      Writes MODULE without its name section.

MODULE is a .wasm (read through binaryen's wasm-dis) or its text.
"""

import re
import subprocess
import sys

from wasm_numbers import leb

TOP_LEVEL = re.compile(r"^ \((\w+)")
TYPE = re.compile(r"^ \(type \$([^\s)]+) \(func(.*)\)\)$")
IMPORT = re.compile(r"^ \(import \"[^\"]*\" \"[^\"]*\" \(func \$([^\s)]+)(.*)\)\)$")
FUNC = re.compile(r"^ \(func \$([^\s)]+)(.*)$")
PARAM_OR_RESULT = re.compile(r"\((param|result)((?: \$[^\s)]+)?)((?: [a-z0-9]+)+)\)")
CALL = re.compile(r"\((?:return_)?call \$([^\s)]+)")
CALL_INDIRECT = re.compile(r"\((?:return_)?call_indirect(?: \$[^\s)]+)? \(type \$([^\s)]+)\)")
ELEM_NAME = re.compile(r"\$([^\s)]+)")
INVOKE = re.compile(r"^invoke_")
SLEEPS = re.compile(r"\bAsyncify\.handle(?:Sleep|Async)\b")
LIBRARY_KEY = re.compile(r"^  ([\w$]+) *: *(function\b)?")


def signature(text):
    """'(param i32 i32) (result i32)' or with named params: ('i32 i32', 'i32')."""
    params, results = [], []
    for kind, _, types in PARAM_OR_RESULT.findall(text):
        (params if kind == "param" else results).extend(types.split())
    return " ".join(params), " ".join(results)


class Module:
    def __init__(self, text):
        self.types = {}      # type name -> signature
        self.signature = {}  # function -> signature, imports included
        self.imports = set()
        self.calls = {}      # function -> names it calls directly
        self.indirect = {}   # function -> signatures it calls by table
        self.table = set()   # functions the table holds
        self.reads = {}      # function -> globals it reads
        self.writes = {}     # function -> globals it writes
        current = None
        for line in text.splitlines():
            top = TOP_LEVEL.match(line)
            if top:
                current = None
                kind = top.group(1)
                if kind == "type" and (m := TYPE.match(line)):
                    self.types[m.group(1)] = signature(m.group(2))
                elif kind == "import" and (m := IMPORT.match(line)):
                    self.imports.add(m.group(1))
                    self.signature[m.group(1)] = self.import_signature(m.group(2))
                elif kind == "func" and (m := FUNC.match(line)):
                    current = m.group(1)
                    self.signature[current] = signature(m.group(2))
                    self.calls[current], self.indirect[current] = set(), set()
                    self.reads[current], self.writes[current] = set(), set()
                elif kind == "elem":
                    self.table.update(n for n in ELEM_NAME.findall(line.split(")", 1)[1]))
                continue
            if current is None:
                continue
            self.calls[current].update(CALL.findall(line))
            self.indirect[current].update(self.types[t] for t in CALL_INDIRECT.findall(line))
            self.reads[current].update(re.findall(r"\(global\.get \$([^\s)]+)\)", line))
            self.writes[current].update(re.findall(r"\(global\.set \$([^\s)]+)", line))
        # The runtime's invoke_<sig>(index, ...) calls the table's function
        # at index with the rest of the arguments.
        for function, called in self.calls.items():
            for name in called:
                if name in self.imports and INVOKE.match(name):
                    params, result = self.signature[name]
                    self.indirect[function].add((" ".join(params.split()[1:]), result))

    def import_signature(self, text):
        typed = re.match(r"\s*\(type \$([^\s)]+)\)", text)
        return self.types[typed.group(1)] if typed else signature(text)

    def reaching(self, waits, by_table_types=None):
        """The defined functions from which a call can lead to one of `waits`;
        with `by_table_types`, through the calls by table of those types alone."""
        reach = {w for w in waits if w in self.imports}
        while True:
            by_table = {self.signature[f] for f in reach if f in self.table
                        and (by_table_types is None or self.signature[f] in by_table_types)}
            grown = {f for f in self.calls
                     if f not in reach and (self.calls[f] & reach or self.indirect[f] & by_table)}
            if not grown:
                return sorted(f for f in reach if f not in self.imports)
            reach |= grown

    def sleeping_by_table(self, waits, signatures):
        """The functions the table holds that can reach a wait with none of
        `signatures`, and the signature of each: those that reach it through
        calls by table of `signatures` alone, the first of a wider list."""
        return [(f, self.signature[f]) for f in self.reaching(waits, signatures)
                if f in self.table and self.signature[f] not in signatures]

    def asyncify_state(self):
        """The global Asyncify keeps its state in: the one asyncify_stop_unwind sets."""
        written = self.writes.get("asyncify_stop_unwind")
        if not written or len(written) != 1:
            sys.exit("asyncify_waits: the module has no asyncify_stop_unwind that sets one global")
        return next(iter(written))


def read_signature(text):
    """'i32,f64:' or 'i32:i64': ('i32 f64', '') or ('i32', 'i64')."""
    params, colon, results = text.partition(":")
    if not colon or ":" in results:
        sys.exit("asyncify_waits: a signature is its parameters, ':' and its results, as i32,f64: -- not %r" % text)
    return " ".join(params.split(",")), " ".join(results.split(","))


def shown_signature(signature):
    return "(%s) -> (%s)" % signature


def unescape(name):
    """wasm-dis writes a name's unusual characters as \\hh."""
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def read_module(path):
    if path.endswith(".wasm"):
        text = subprocess.run(["wasm-dis", path], check=True, capture_output=True, text=True).stdout
    else:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    return Module(text)


def read_waits(path):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def library_waits(paths):
    waits = []
    for path in paths:
        name = None
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                key = LIBRARY_KEY.match(line)
                if key:
                    name = key.group(1) if key.group(2) else None
                if not SLEEPS.search(line):
                    continue
                if name is None:
                    sys.exit("asyncify_waits: %s:%d sleeps outside a function the module imports" % (path, number))
                if name not in waits:
                    waits.append(name)
    return waits


def strip_names(source, target):
    """Copies the module's sections but the custom section "name"."""
    data = open(source, "rb").read()
    out, at = bytearray(data[:8]), 8
    while at < len(data):
        size, body = leb(data, at + 1)
        end = body + size
        keep = True
        if data[at] == 0:
            length, name_at = leb(data, body)
            keep = data[name_at:name_at + length] != b"name"
        if keep:
            out += data[at:end]
        at = end
    with open(target, "wb") as f:
        f.write(out)


def main(argv):
    if len(argv) >= 2 and argv[0] == "waits":
        waits = library_waits(argv[1:])
        if not waits:
            sys.exit("asyncify_waits: no function of %s sleeps" % " ".join(argv[1:]))
        print("\n".join(waits))
        return 0
    if len(argv) >= 3 and argv[0] == "reaching":
        module, waits = read_module(argv[1]), read_waits(argv[2])
        missing = [w for w in waits if w not in module.imports]
        if missing:
            sys.exit("asyncify_waits: %s imports no %s" % (argv[1], ", ".join(missing)))
        signatures = {read_signature(text) for text in argv[3:]}
        shared = module.sleeping_by_table(waits, signatures)
        if shared:
            sys.exit("asyncify_waits: %d function(s) of %s can reach a wait and are called by table with a type "
                     "not kept for what sleeps, so that every call by table of that type would be rewritten, "
                     "most of them calls that never sleep (give each a type of its own, as SleepingHook "
                     "does):\n  %s"
                     % (len(shared), argv[1],
                        "\n  ".join("%s %s" % (unescape(f), shown_signature(sig)) for f, sig in shared)))
        # emcc reads a '.' in the list as a space: '*', which matches any
        # characters, stands for it, and for the number after it that tells
        # apart the copies of a function (which another link may number
        # otherwise).
        print("\n".join(re.sub(r"\.\d*", "*", unescape(f)) for f in module.reaching(waits)))
        return 0
    if len(argv) == 3 and argv[0] == "check":
        module, waits = read_module(argv[1]), read_waits(argv[2])
        state = module.asyncify_state()
        plain = [f for f in module.reaching(waits) if state not in module.reads[f]]
        if plain:
            sys.exit("asyncify_waits: %d function(s) of %s can reach a wait but are not instrumented, so a sleep "
                     "under them would not come back:\n  %s"
                     % (len(plain), argv[1], "\n  ".join(unescape(f) for f in plain)))
        return 0
    if len(argv) == 3 and argv[0] == "strip-names":
        strip_names(argv[1], argv[2])
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

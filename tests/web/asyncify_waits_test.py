"""The page's Asyncify list (web/asyncify_waits.py) on small modules: every
function that can be on the stack while the page sleeps is on it, through
direct calls, calls by table and the runtime's invoke_* helpers, and no
other; the check of a linked module names a function left out."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent.parent / "web" / "asyncify_waits.py"

# As binaryen's wasm-dis prints a module. The game's loop waits through a
# virtual call (the platform's wait, by the table), a replay's screen runs
# through invoke_vii, and a destructor called by the table waits for nothing.
MODULE = r"""(module
 (type $i32_f64_=>_none (func (param i32 f64)))
 (type $i32_=>_none (func (param i32)))
 (type $i32_i32_=>_none (func (param i32 i32)))
 (type $f64_=>_none (func (param f64)))
 (import "a" "a" (func $kobi_web_wait (param f64)))
 (import "a" "b" (func $invoke_vii (param i32 i32 i32)))
 (import "a" "c" (func $kobi_web_show (param i32)))
 (global $global$3 (mut i32) (i32.const 0))
 (table $0 4 4 funcref)
 (elem (i32.const 1) $Page::WaitForInput\28double\29 $Screen\2e1 $Board::~Board\28\29)
 (export "b" (func $main))
 (func $main (result i32)
  (call $RunGame)
  (call $Unrelated
   (i32.const 0)
  )
  (i32.const 0)
 )
 (func $RunGame
  (call $invoke_vii
   (i32.const 2)
   (i32.const 0)
   (i32.const 0)
  )
 )
 (func $Screen\2e1 (param $0 i32) (param $1 i32)
  (call $Machine::Idle\28\29
   (local.get $0)
  )
 )
 (func $Machine::Idle\28\29 (param $0 i32)
  (call_indirect (type $i32_f64_=>_none)
   (local.get $0)
   (f64.const 1)
   (i32.load offset=8
    (i32.load
     (local.get $0)
    )
   )
  )
 )
 (func $Page::WaitForInput\28double\29 (param $0 i32) (param $1 f64)
  (call $kobi_web_wait
   (local.get $1)
  )
 )
 (func $Unrelated (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 3)
  )
  (call $kobi_web_show
   (local.get $0)
  )
 )
 (func $Board::~Board\28\29 (param $0 i32)
  (nop)
 )
 (func $asyncify_stop_unwind
  (global.set $global$3
   (i32.const 0)
  )
 )
)
"""

# The types of the calls by table that may sleep here: the platform's wait
# (the object, a double) and the screen's (two objects).
SLEEPING_TYPES = ["i32,f64:", "i32,i32:"]
REACHING = ["Machine::Idle()", "Page::WaitForInput(double)", "RunGame", "Screen*", "main"]


def run(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True)


def instrumented(text, *functions):
    """MODULE with `functions` reading Asyncify's state, as instrumented ones do."""
    for name in functions:
        head = "\n (func $%s" % name
        at = text.index(head)
        line_end = text.index("\n", at + 1)
        text = text[:line_end] + "\n  (drop\n   (global.get $global$3)\n  )" + text[line_end:]
    return text


class AsyncifyWaitsTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        (self.dir / "waits.txt").write_text("kobi_web_wait\n")

    def write(self, name, text):
        (self.dir / name).write_text(text)
        return str(self.dir / name)

    def test_the_list_holds_every_function_that_can_reach_a_wait_and_no_other(self):
        result = run("reaching", self.write("module.wat", MODULE), str(self.dir / "waits.txt"), *SLEEPING_TYPES)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split("\n")[:-1], REACHING)

    def test_a_wait_called_by_table_with_a_type_not_kept_for_sleeping_stops_the_list(self):
        # Screen.1 waits and is called by table as (i32 i32), the type of
        # many calls that never sleep: all of them would be rewritten. It
        # waits through a call by table of the platform's wait: with that
        # type not kept either, the platform's wait alone is named, where
        # the list began to grow.
        module = self.write("module.wat", MODULE)
        cases = [(["i32,f64:"], ["Screen.1 (i32 i32) -> ()"]),
                 ([], ["Page::WaitForInput(double) (i32 f64) -> ()"]),
                 (["i32:i64", "i32,i32:i32", "i32,i32:"], ["Page::WaitForInput(double) (i32 f64) -> ()"])]
        for types, named in cases:
            with self.subTest(types=types):
                result = run("reaching", module, str(self.dir / "waits.txt"), *types)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.rstrip("\n").split("\n  ")[1:], named, result.stderr)
        for bad in ["i32,f64", "i32:i64:i32"]:
            with self.subTest(bad=bad):
                result = run("reaching", module, str(self.dir / "waits.txt"), bad)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(repr(bad), result.stderr)

    def test_a_wait_the_module_does_not_import_is_refused(self):
        (self.dir / "waits.txt").write_text("kobi_web_wait\nkobi_web_nap\n")
        result = run("reaching", self.write("module.wat", MODULE), str(self.dir / "waits.txt"), *SLEEPING_TYPES)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("kobi_web_nap", result.stderr)

    def test_the_check_names_a_function_on_a_wait_path_left_plain(self):
        every = ["main", "RunGame", r"Screen\2e1", r"Machine::Idle\28\29", r"Page::WaitForInput\28double\29"]
        cases = [(every, None), (every[:2] + every[3:], "Screen.1"), (every[1:], "main")]
        for functions, left_out in cases:
            with self.subTest(left_out=left_out):
                module = self.write("linked.wat", instrumented(MODULE, *functions))
                result = run("check", module, str(self.dir / "waits.txt"))
                if left_out is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn("\n  %s" % left_out, result.stderr)

    def test_the_waits_are_the_library_functions_that_sleep(self):
        library = self.write("library.js", """mergeInto(LibraryManager.library, {
  $Helper: {
    note: function () {},
  },
  kobi_web_nap__deps: ['$Helper'],
  kobi_web_nap: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) { setTimeout(wakeUp, ms); });
  },
  kobi_web_show: function () { Helper.note(); },
  kobi_web_load: function () {
    return Asyncify.handleAsync(async function () { return 1; });
  },
});
""")
        result = run("waits", library)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), ["kobi_web_nap", "kobi_web_load"])
        helper = self.write("helper.js", """mergeInto(LibraryManager.library, {
  $Helper: {
    nap: function () { return Asyncify.handleSleep(function (wakeUp) {}); },
  },
});
""")
        result = run("waits", helper)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("helper.js:3", result.stderr)

    def test_the_module_without_names_keeps_every_other_byte(self):
        def section(kind, body):
            return bytes([kind, len(body)]) + body
        names = section(0, bytes([4]) + b"name" + b"\x01\x00")
        other = section(0, bytes([3]) + b"abc" + b"xyz")
        code = section(10, b"\x00")
        header = b"\x00asm\x01\x00\x00\x00"
        source = self.dir / "named.wasm"
        source.write_bytes(header + code + names + other)
        result = run("strip-names", str(source), str(self.dir / "plain.wasm"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual((self.dir / "plain.wasm").read_bytes(), header + code + other)


if __name__ == "__main__":
    unittest.main()

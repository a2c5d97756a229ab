#!/usr/bin/env python3
"""The forward headers' check (tools/forward_check.py) on small trees of its own: a name the
module defines passes; a name gone from it, one of the other kind, or one only a comment or
another folder still holds fails, naming the header and the line.

  python3 tests/tools/forward_check_test.py
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "tools" / "forward_check.py"

MODULE = """#pragma once
namespace candy {
// A comment's class Old { is no definition.
class Engine final : public Base {
};
struct EngineOptions {
    int width = 0;
};
}
"""
OTHER = "#pragma once\nclass Elsewhere {\n};\n"


def run(fwd):
    with tempfile.TemporaryDirectory() as d:
        src = Path(d) / "src"
        (src / "engine").mkdir(parents=True)
        (src / "other").mkdir()
        (src / "engine" / "engine.hpp").write_text(MODULE)
        (src / "other" / "other.hpp").write_text(OTHER)
        (src / "engine" / "fwd.hpp").write_text("#pragma once\nnamespace candy {\n" + fwd + "}\n")
        r = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)
        return r.returncode, r.stdout


class ForwardCheck(unittest.TestCase):
    def test_names_the_module_defines_pass(self):
        code, out = run("class Engine;\nstruct EngineOptions;\n")
        self.assertEqual(code, 0, out)

    def test_each_stale_or_wrong_name_fails_at_its_line(self):
        cases = [
            ("class Gone;\n", "engine/fwd.hpp:3: class Gone is no type of engine/"),
            ("struct Engine;\n", "engine/fwd.hpp:3: Engine is declared a struct but defined a class"),
            ("class Old;\n", "engine/fwd.hpp:3: class Old is no type of engine/"),
            ("class Elsewhere;\n", "engine/fwd.hpp:3: class Elsewhere is no type of engine/"),
        ]
        for fwd, line in cases:
            with self.subTest(fwd=fwd):
                code, out = run(fwd)
                self.assertEqual(code, 1, out)
                self.assertIn(line, out)


if __name__ == "__main__":
    unittest.main()

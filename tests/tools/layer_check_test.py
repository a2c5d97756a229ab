#!/usr/bin/env python3
"""The layer check (tools/layer_check.py) on a small tree of modules configured by CMake with
the repository's own graph writer (cmake/link_graph.cmake): each planted include outside the
links fails it, naming the file, the line and the link that is missing.

  CMAKE=cmake python3 tests/tools/layer_check_test.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
CHECK = REPO / "tools" / "layer_check.py"
CMAKE = os.environ.get("CMAKE", "cmake")

# base <- tween <- engine <- window (a backend) and the program; the backend's sources are also
# a module the program opens at run time (window_module); cli stands beside them, linking
# nothing. An upward include of the engine's clock into tween.hpp builds, as the clock is all
# header.
TREE = {
    "CMakeLists.txt": f"""
cmake_minimum_required(VERSION 3.22)
project(fixture LANGUAGES CXX)
include({REPO}/cmake/link_graph.cmake)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
foreach(dir platform/base platform/tween platform/engine platform/backend/window app)
  add_subdirectory(src/${{dir}})
endforeach()
candy_write_link_graph(${{CMAKE_SOURCE_DIR}}/src ${{CMAKE_BINARY_DIR}}/link_graph.json)
""",
    "src/platform/base/CMakeLists.txt": """
add_library(base STATIC base.cpp)
target_link_libraries(base PUBLIC nlohmann_json::nlohmann_json)
""",
    "src/platform/base/base.hpp": "#pragma once\n#include <nlohmann/json.hpp>\n",
    "src/platform/base/ids.hpp": "#pragma once\n#include <cstdint>\n",
    "src/platform/base/base.cpp": '#include "platform/base/base.hpp"\n#include "ids.hpp"\n',
    "src/platform/tween/CMakeLists.txt": """
add_library(tween STATIC tween.cpp)
target_link_libraries(tween PUBLIC base)
""",
    "src/platform/tween/tween.hpp": '#pragma once\n#include "platform/base/ids.hpp"\n',
    "src/platform/tween/tween.cpp": '#include "platform/tween/tween.hpp"\n',
    "src/platform/engine/CMakeLists.txt": """
add_library(engine STATIC engine.cpp)
target_link_libraries(engine PUBLIC tween)
""",
    "src/platform/engine/engine.hpp": '#pragma once\n#include "platform/tween/tween.hpp"\n',
    "src/platform/engine/engine.cpp": '#include "platform/engine/engine.hpp"\n',
    "src/platform/engine/clock.hpp": "#pragma once\nstruct Clock {};\n",
    "src/platform/backend/window/CMakeLists.txt": """
add_library(SDL2::SDL2 INTERFACE IMPORTED)
add_library(window STATIC window.cpp)
target_link_libraries(window PUBLIC engine SDL2::SDL2)
add_library(window_module MODULE window.cpp window_module.cpp)
target_link_libraries(window_module PRIVATE SDL2::SDL2)
""",
    "src/platform/backend/window/window.hpp": '#pragma once\n#include "platform/engine/engine.hpp"\n',
    "src/platform/backend/window/window.cpp": ('#include "platform/backend/window/window.hpp"\n'
                                               "#include <SDL.h>\n"),
    "src/platform/backend/window/window_module.hpp": (
        '#pragma once\n#include "platform/backend/window/window.hpp"\n'),
    "src/platform/backend/window/window_module.cpp": (
        '#include "platform/backend/window/window_module.hpp"\n'),
    "src/app/CMakeLists.txt": """
add_library(cli STATIC cli.cpp)
add_executable(program main.cpp)
target_link_libraries(program PRIVATE engine cli)
candy_run_time_link(program window_module)
""",
    "src/app/cli.hpp": "#pragma once\n#include <string>\n",
    "src/app/cli.cpp": '#include "app/cli.hpp"\n',
    # Through engine, tween and base (each linked PUBLIC); the module's entry by the declared
    # run-time link.
    "src/app/main.cpp": ('#include "app/cli.hpp"\n#include "platform/base/base.hpp"\n'
                         '#include "platform/backend/window/window_module.hpp"\n'),
}


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def append(root, name, line):
    with open(root / name, "a") as f:
        f.write(line + "\n")
    return len((root / name).read_text().splitlines())


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="layer_check_"))
        self.addCleanup(shutil.rmtree, self.root)
        write(self.root, TREE)

    def configure(self):
        build = self.root / "build"
        shutil.rmtree(build, ignore_errors=True)
        subprocess.run([CMAKE, "-S", self.root, "-B", build], check=True,
                       stdout=subprocess.DEVNULL)
        return build / "link_graph.json"

    def check(self, graph, *extra):
        run = subprocess.run([sys.executable, CHECK, *extra, self.root / "src", graph],
                             capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_each_include_outside_the_links_is_named_with_its_line_and_missing_link(self):
        graph = self.configure()
        code, out = self.check(graph)
        self.assertEqual(code, 0, out)
        cases = [
            # An engine type included upward into tween: all header, so it builds.
            ("src/platform/tween/tween.hpp", '#include "platform/engine/clock.hpp"',
             "includes platform/engine/clock.hpp, but tween does not link engine"),
            ("src/platform/base/base.cpp", '#include "../tween/tween.hpp"',
             "includes platform/tween/tween.hpp, but base does not link tween"),
            ("src/app/cli.cpp", "#include <nlohmann/json.hpp>",
             "includes <nlohmann/json.hpp>, but cli links no nlohmann_json::nlohmann_json"),
            ("src/platform/engine/engine.cpp", "#include <SDL.h>",
             "includes <SDL.h>, and SDL's and Emscripten's headers are for platform/backend/ only"),
            ("src/app/cli.hpp", "#include <emscripten.h>",
             "includes <emscripten.h>, and SDL's and Emscripten's headers are for platform/backend/"),
            ("src/app/main.cpp", '#include "platform/missing.hpp"',
             'includes "platform/missing.hpp", which is no file under src/'),
        ]
        for file, line, message in cases:
            with self.subTest(file=file, line=line):
                before = (self.root / file).read_text()
                number = append(self.root, file, line)
                code, out = self.check(graph)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{file}:{number}: {message}", out)
                (self.root / file).write_text(before)

    def test_a_file_no_module_compiles_fails_unless_left_to_another_build(self):
        graph = self.configure()
        write(self.root, {"src/platform/web/page.cpp": '#include "platform/engine/engine.hpp"\n'})
        code, out = self.check(graph)
        self.assertEqual(code, 1, out)
        self.assertIn("src/platform/web/page.cpp: no module of", out)
        code, out = self.check(graph, "--partial")
        self.assertEqual(code, 0, out)
        self.assertIn("(1 left to another build's graph)", out)

    def test_a_link_seen_by_users_only_when_public_and_a_run_time_link_only_when_declared(self):
        cases = [
            ("src/platform/engine/CMakeLists.txt", "PUBLIC tween", "PRIVATE tween",
             "src/app/main.cpp:2: includes platform/base/base.hpp, but program does not link base"),
            ("src/app/CMakeLists.txt", "candy_run_time_link(program window_module)", "",
             "src/app/main.cpp:3: includes platform/backend/window/window_module.hpp, but program "
             "does not link window_module"),
        ]
        for file, old, new, message in cases:
            with self.subTest(file=file, change=new or f"no {old}"):
                before = (self.root / file).read_text()
                (self.root / file).write_text(before.replace(old, new))
                code, out = self.check(self.configure())
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                (self.root / file).write_text(before)


if __name__ == "__main__":
    unittest.main()

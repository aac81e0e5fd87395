#!/usr/bin/env python3
"""The zip for Windows users: its name carries the version, it holds one
folder of that name with both programs and the three text files, and in it
the folder developer with the peer library for 32-bit (x86) and 64-bit (x64)
peers, its CMake package, both examples and the page on other languages; the text
files have CR LF line ends and stand on their own, both programs are the
32-bit Windows programs that the build made, and the library's files are the
ones the build made.

    zip_test.py PACKAGE_DIR BUILD_DIR VERSION SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

PACKAGES, BUILD, VERSION, SOURCE = sys.argv[1:5]
NAME = f"korvane-{VERSION}-win32"
TEXT = ["README.txt", "minimal_peer.c", "peer-protocol.txt"]
PROGRAMS = ["korvane.exe", "korvane-peer.exe"]
# The developer folder: text made from the sources, and the libraries as built.
DEVELOPER_TEXT = {"developer/README.txt": None,
                  "developer/peer-languages.txt": None,
                  "developer/korvane_peer.h": "peer_library/korvane_peer.h",
                  "developer/minimal_peer.c": "docs/examples/minimal_peer.c",
                  "developer/monitor.c": "docs/examples/monitor.c"}
# Each bitness's libraries, as its build made them: the 32-bit build's in
# the build folder, the 64-bit build's in its folder x64.
BITNESSES = {"x86": "", "x64": "x64"}
LIBRARIES = {f"developer/{bits}/{name}": os.path.join(built, name)
             for bits, built in BITNESSES.items()
             for name in ("libkorvane_peer.a", "korvane_peer.dll", "libkorvane_peer.dll.a",
                          "korvane_peer.lib", "korvane_peer.def")}
# The CMake package: its config as written, its version file as made.
CMAKE_PACKAGE = {"developer/korvane_peer-config.cmake": "cmake/korvane_peer-config.cmake",
                 "developer/korvane_peer-config-version.cmake": None}


class Zip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(os.path.join(PACKAGES, NAME + ".zip"))
        cls.addClassCleanup(cls.zip.close)

    def read(self, name):
        return self.zip.read(f"{NAME}/{name}")

    def test_holds_the_programs_and_the_text_in_one_folder_named_for_the_version(self):
        names = sorted(n for n in self.zip.namelist() if not n.endswith("/"))
        self.assertEqual(names, sorted(f"{NAME}/{n}" for n in
                                       PROGRAMS + TEXT + list(DEVELOPER_TEXT) + list(LIBRARIES)
                                       + list(CMAKE_PACKAGE)))
        self.assertEqual(sorted(os.listdir(PACKAGES)),
                         sorted([NAME + ".msi", NAME + ".zip", NAME + ".msi.sha256",
                                 NAME + ".zip.sha256", "cpack.log", "staged"]))

    def test_text_files_have_cr_lf_line_ends_and_plain_ascii(self):
        for name in TEXT + list(DEVELOPER_TEXT):
            data = self.read(name)
            self.assertTrue(data.endswith(b"\r\n"), name)
            self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), f"{name}: a bare LF")
            self.assertEqual(data.count(b"\r"), data.count(b"\r\n"), f"{name}: a bare CR")
            data.decode("ascii")

    def test_text_stands_on_its_own(self):
        protocol = self.read("peer-protocol.txt").decode()
        readme = self.read("README.txt").decode()
        # No Markdown left, no pointers into the source tree.
        for mark in ("```", "**", "](", "| ---"):
            self.assertNotIn(mark, protocol)
        for text in (protocol, readme):
            self.assertIsNone(re.search(r"tools/|\.cpp\b|\.md\b|docs/", text))
        self.assertIn("minimal_peer.c", protocol)
        self.assertIn(f"Korvane {VERSION} for Windows", readme)
        self.assertIn(r".\korvane-peer.exe demo", readme)
        self.assertNotIn("@VERSION@", readme)
        # The example is the one the tests build and run.
        with open(os.path.join(SOURCE, "docs/examples/minimal_peer.c"), "rb") as f:
            self.assertEqual(self.read("minimal_peer.c"), f.read().replace(b"\n", b"\r\n"))

    def test_developer_folder_holds_the_sources_as_windows_text(self):
        for name, source in DEVELOPER_TEXT.items():
            if source:
                with open(os.path.join(SOURCE, source), "rb") as f:
                    self.assertEqual(self.read(name), f.read().replace(b"\n", b"\r\n"), name)
        # Both copies of the example are the same file.
        self.assertEqual(self.read("developer/minimal_peer.c"), self.read("minimal_peer.c"))
        # The page on other languages, as plain text under its title.
        with open(os.path.join(SOURCE, "docs/peer-languages.md"), encoding="utf-8") as f:
            title = f.readline().lstrip("# ").strip()
        self.assertTrue(self.read("developer/peer-languages.txt").decode().startswith(
            f"{title}\r\n{'=' * len(title)}\r\n"))
        self.assertEqual(title, "Driving Korvane from other languages")

    def test_cmake_package_is_the_config_and_a_version_file_for_this_version(self):
        with open(os.path.join(SOURCE, CMAKE_PACKAGE["developer/korvane_peer-config.cmake"]),
                  "rb") as f:
            self.assertEqual(self.read("developer/korvane_peer-config.cmake"), f.read())
        version = self.read("developer/korvane_peer-config-version.cmake").decode()
        self.assertIn(f'set(PACKAGE_VERSION "{VERSION}', version)

    def test_developer_readme_names_what_the_folder_holds(self):
        readme = self.read("developer/README.txt").decode()
        self.assertIn(f"Korvane {VERSION}:", readme)
        self.assertNotIn("@VERSION@", readme)
        for name in list(DEVELOPER_TEXT) + list(LIBRARIES) + list(CMAKE_PACKAGE):
            if name != "developer/README.txt":
                self.assertIn(os.path.basename(name), readme, name)
        for bits in BITNESSES:
            self.assertIn(f"{bits}\\", readme)
        self.assertIn("find_package(korvane_peer CONFIG", readme)
        # The way in through the DLL names the define that the header reads.
        self.assertIn("KORVANE_PEER_DLL", readme)
        self.assertIn("KORVANE_PEER_DLL", self.read("developer/korvane_peer.h").decode())
        # The users' README points developers at the folder.
        self.assertIn("developer\\", self.read("README.txt").decode())

    def test_developer_readme_builds_each_example_as_it_says(self):
        # Each run of command lines in the README, as a developer types them,
        # in a fresh copy of the folder (with the library's sources beside it,
        # as the README asks for the way through the sources).
        ways, run = [], []
        for line in self.read("developer/README.txt").decode().split("\r\n"):
            if line.startswith(("    i686-w64-mingw32-", "    x86_64-w64-mingw32-")):
                run.append(line.strip())
            elif run:
                ways.append(run)
                run = []
        if run:
            ways.append(run)
        links = {}
        for n, commands in enumerate(ways):
            with tempfile.TemporaryDirectory() as work:
                folder = os.path.join(work, "developer")
                os.makedirs(folder)
                for name in list(DEVELOPER_TEXT) + list(LIBRARIES):
                    os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
                    with open(os.path.join(work, name), "wb") as f:
                        f.write(self.read(name))
                if any("peer_library/" in c for c in commands):
                    shutil.copytree(os.path.join(SOURCE, "peer_library"),
                                    os.path.join(folder, "peer_library"))
                for command in commands:
                    done = subprocess.run(["bash", "-c", command], cwd=folder,
                                          capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, f"{command}\n{done.stderr}")
                built = [f for f in os.listdir(folder) if f.endswith(".exe")]
                self.assertEqual(len(built), 1, (commands, built))
                dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                                       os.path.join(folder, built[0])],
                                      capture_output=True, text=True, check=True).stdout
                bits = "x64" if "file format pei-x86-64" in dump else "x86"
                links[n] = (built[0], bits,
                            "korvane_peer.dll" in re.findall(r"DLL Name: (\S+)", dump))
        # minimal_peer.c alone, then monitor.c through the static library,
        # the DLL and the sources, then through each of the 64-bit
        # libraries: only the DLL's ways need the DLL.
        self.assertEqual(list(links.values()),
                         [("minimal_peer.exe", "x86", False), ("monitor.exe", "x86", False),
                          ("monitor.exe", "x86", True), ("monitor.exe", "x86", False),
                          ("monitor.exe", "x64", False), ("monitor.exe", "x64", True)])

    def test_libraries_are_the_built_ones(self):
        for name, built in LIBRARIES.items():
            with open(os.path.join(BUILD, built), "rb") as f:
                self.assertEqual(self.read(name), f.read(), name)

    def test_each_dll_exports_what_the_shipped_header_declares_as_its_def_and_lib_say(self):
        header = self.read("developer/korvane_peer.h").decode()
        declared = set(re.findall(r"KORVANE_API[^;(]*KORVANE_CALL\s+(\w+)\s*\(", header))
        self.assertGreater(len(declared), 10, "the header's functions were not found")
        kinds = {"x86": ("PE32 executable (DLL)", "Intel 80386", "_"),
                 "x64": ("PE32+ executable (DLL)", "x86-64", "")}
        for bits, (kind_start, machine, underscore) in kinds.items():
            folder = os.path.join(PACKAGES, "staged", "developer", bits)
            path = os.path.join(folder, "korvane_peer.dll")
            kind = subprocess.run(["file", "-b", path], capture_output=True, text=True).stdout
            self.assertTrue(kind.startswith(kind_start) and machine in kind, (bits, kind))
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path],
                                  capture_output=True, text=True, check=True).stdout
            table = dump[dump.index("[Ordinal/Name Pointer] Table"):]
            exported = set(re.findall(r"^\s*\[\s*\d+\]\s+(\w+)$", table, re.M))
            self.assertEqual(declared - exported, set(), f"{bits}: declared but not exported")
            # A peer ships the DLL alone: it needs no compiler runtime DLL.
            imported = {n.lower() for n in re.findall(r"DLL Name: (\S+)", dump)}
            self.assertTrue(imported, "no imports found")
            self.assertLessEqual(imported, {"kernel32.dll", "advapi32.dll", "msvcrt.dll"}, bits)
            # The .def names exactly the exports; the MSVC import library
            # has an import thunk for each (cdecl's leading _ on x86 only).
            with open(os.path.join(folder, "korvane_peer.def")) as f:
                listed = set(re.findall(r"^\s+(\w+) @\d+", f.read(), re.M))
            self.assertEqual(listed, exported, bits)
            symbols = subprocess.run(["x86_64-w64-mingw32-nm", os.path.join(folder,
                                      "korvane_peer.lib")], capture_output=True, text=True,
                                     check=True).stdout
            thunks = set(re.findall(r" I __imp_(\w+)$", symbols, re.M))
            self.assertEqual(thunks, {underscore + n for n in exported}, bits)

    def test_programs_are_the_built_ones(self):
        for name in PROGRAMS:
            with open(os.path.join(BUILD, name), "rb") as f:
                self.assertEqual(self.read(name), f.read(), name)
        kinds = {"korvane.exe": ["GUI"], "korvane-peer.exe":
                 ["console", "KERNEL32.dll", "ADVAPI32.dll", "msvcrt.dll"]}
        for name, args in kinds.items():
            path = os.path.join(PACKAGES, "staged", name)
            done = subprocess.run([os.path.join(SOURCE, "tests/check-exe.sh"), path, *args],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

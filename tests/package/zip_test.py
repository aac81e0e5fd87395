#!/usr/bin/env python3
"""The zip for Windows users: its name carries the version, it holds one
folder of that name with both programs and the three text files, the text
files have CR LF line ends and stand on their own, and both programs are the
32-bit Windows programs that the build made.

    zip_test.py PACKAGE_DIR BUILD_DIR VERSION SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import unittest
import zipfile

PACKAGES, BUILD, VERSION, SOURCE = sys.argv[1:5]
NAME = f"korvane-{VERSION}-win32"
TEXT = ["README.txt", "minimal_peer.c", "peer-protocol.txt"]
PROGRAMS = ["korvane.exe", "korvane-peer.exe"]


class Zip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(os.path.join(PACKAGES, NAME + ".zip"))
        cls.addClassCleanup(cls.zip.close)

    def read(self, name):
        return self.zip.read(f"{NAME}/{name}")

    def test_holds_the_programs_and_the_text_in_one_folder_named_for_the_version(self):
        names = sorted(n for n in self.zip.namelist() if not n.endswith("/"))
        self.assertEqual(names, sorted(f"{NAME}/{n}" for n in PROGRAMS + TEXT))
        self.assertEqual(sorted(os.listdir(PACKAGES)),
                         sorted([NAME + ".msi", NAME + ".zip", "cpack.log", "staged"]))

    def test_text_files_have_cr_lf_line_ends_and_plain_ascii(self):
        for name in TEXT:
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

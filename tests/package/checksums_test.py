#!/usr/bin/env python3
"""The SHA-256 files that cpack writes beside the zip and the MSI (`make
dist`; cmake/package_checksums.cmake): one NAME.sha256 per package, one line
in sha256sum's format naming the package by its bare name, the digest that
of the package as it stands (for a signed build, after signing), and
`sha256sum -c` run in the folder accepts it and refuses a changed package.

    checksums_test.py PACKAGE_DIR...

Each PACKAGE_DIR as tests/package/build_packages.sh leaves it.
"""

import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

FOLDERS = sys.argv[1:]


def packages(folder):
    found = sorted(glob.glob(os.path.join(folder, "korvane-*-win32.zip")) +
                   glob.glob(os.path.join(folder, "korvane-*-win32.msi")))
    assert len(found) == 2, found
    return found


def check(folder, checksum_file):
    return subprocess.run(["sha256sum", "--check", os.path.basename(checksum_file)], cwd=folder,
                          capture_output=True, text=True)


class Checksums(unittest.TestCase):
    def test_one_checksum_file_per_package_and_none_else(self):
        for folder in FOLDERS:
            written = sorted(glob.glob(os.path.join(folder, "*.sha256")))
            self.assertEqual(written, [p + ".sha256" for p in packages(folder)], folder)

    def test_each_holds_the_packages_digest_in_sha256sums_format(self):
        for folder in FOLDERS:
            for package in packages(folder):
                name = os.path.basename(package)
                with open(package + ".sha256", "rb") as f:
                    text = f.read().decode("ascii")
                with open(package, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                # Lower-case hex, two spaces, the bare name, one line end.
                self.assertRegex(text, r"\A[0-9a-f]{64}  " + re.escape(name) + r"\n\Z")
                self.assertEqual(text.split()[0], digest, name)

    def test_sha256sum_checks_them_and_refuses_a_changed_package(self):
        for folder in FOLDERS:
            for package in packages(folder):
                done = check(folder, package + ".sha256")
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn(os.path.basename(package) + ": OK", done.stdout)
                # A copy with one byte changed, beside a copy of the checksum.
                with tempfile.TemporaryDirectory() as work:
                    copy = os.path.join(work, os.path.basename(package))
                    shutil.copy(package + ".sha256", copy + ".sha256")
                    with open(package, "rb") as f:
                        data = bytearray(f.read())
                    data[len(data) // 2] ^= 1
                    with open(copy, "wb") as f:
                        f.write(data)
                    done = check(work, copy + ".sha256")
                    self.assertNotEqual(done.returncode, 0, "a changed package passes")
                    self.assertIn("FAILED", done.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

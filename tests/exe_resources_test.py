#!/usr/bin/env python3
"""The resources both programs carry, read back from the exes with wrestool
(icoutils): an application manifest that asks for the user's own rights,
names Windows 7 to 11 and declares system DPI awareness; version information
with the build's version and the program's own name; and the program's icon.

    exe_resources_test.py BUILD_DIR VERSION SOURCE_DIR
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD, VERSION, SOURCE = sys.argv[1:4]
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}
PROGRAMS = {"korvane.exe": "Korvane terminal display", "korvane-peer.exe": "Korvane example peer"}


def resource(exe, kind, name=None):
    args = ["wrestool", "-x", "--raw", f"--type={kind}"] + ([f"--name={name}"] if name else [])
    return subprocess.run(args + [exe], capture_output=True, check=True).stdout


def version_strings(data):
    """The StringFileInfo values of a VS_VERSIONINFO, and its fixed version."""
    fixed_at = data.find(struct.pack("<I", 0xFEEF04BD))
    assert fixed_at > 0, "no VS_FIXEDFILEINFO"
    ms, ls = struct.unpack_from("<II", data, fixed_at + 8)
    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    text = data.decode("utf-16-le", errors="replace")
    for key in ("CompanyName", "FileDescription", "FileVersion", "InternalName",
                "OriginalFilename", "ProductName", "ProductVersion"):
        at = text.find(key + "\0")
        assert at >= 0, key
        rest = text[at + len(key) + 1:].lstrip("\0")
        strings[key] = rest.split("\0", 1)[0]
    return fixed, strings


class Resources(unittest.TestCase):
    def test_manifest_asks_for_the_users_rights_windows_7_to_11_and_system_dpi(self):
        for exe in PROGRAMS:
            with self.subTest(exe=exe):
                root = ET.fromstring(resource(os.path.join(BUILD, exe), 24, 1))
                ns = {"v1": "urn:schemas-microsoft-com:asm.v1",
                      "v3": "urn:schemas-microsoft-com:asm.v3",
                      "c": "urn:schemas-microsoft-com:compatibility.v1",
                      "w5": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                      "w16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
                level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/"
                                  "v3:requestedExecutionLevel", ns)
                self.assertEqual(level.get("level"), "asInvoker")
                self.assertEqual(level.get("uiAccess"), "false")
                ids = {e.get("Id") for e in root.findall("c:compatibility/c:application/"
                                                         "c:supportedOS", ns)}
                self.assertEqual(ids, SUPPORTED_OS)
                settings = root.find("v3:application/v3:windowsSettings", ns)
                self.assertEqual(settings.find("w5:dpiAware", ns).text, "true")
                self.assertEqual(settings.find("w16:dpiAwareness", ns).text, "system")

    def test_version_information_carries_the_builds_version(self):
        parts = [int(p) for p in VERSION.split(".")] + [0, 0, 0]
        for exe, description in PROGRAMS.items():
            with self.subTest(exe=exe):
                fixed, strings = version_strings(resource(os.path.join(BUILD, exe), 16))
                self.assertEqual(fixed, tuple(parts[:4]))
                self.assertEqual(strings["FileVersion"], VERSION)
                self.assertEqual(strings["ProductVersion"], VERSION)
                self.assertEqual(strings["OriginalFilename"], exe)
                self.assertEqual(strings["InternalName"], exe[:-4])
                self.assertEqual(strings["FileDescription"], description)
                self.assertEqual(strings["ProductName"], "Korvane")

    def test_both_programs_show_the_programs_icon(self):
        """The first icon group, which Explorer shows, holds korvane.ico's images."""
        def images(ico):
            with tempfile.TemporaryDirectory() as out:
                subprocess.run(["icotool", "-x", "-o", out, ico], check=True,
                               capture_output=True)
                return sorted(open(os.path.join(out, n), "rb").read() for n in os.listdir(out))
        expected = images(os.path.join(SOURCE, "res/korvane.ico"))
        self.assertEqual(len(expected), 2)
        for exe in PROGRAMS:
            with self.subTest(exe=exe), tempfile.NamedTemporaryFile(suffix=".ico") as ico:
                ico.write(subprocess.run(["wrestool", "-x", "--type=14", "--name=101",
                                          os.path.join(BUILD, exe)],
                                         capture_output=True, check=True).stdout)
                ico.flush()
                self.assertEqual(images(ico.name), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

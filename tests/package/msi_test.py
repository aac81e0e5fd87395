#!/usr/bin/env python3
"""The MSI installer under Wine, as a user without administrator rights uses
it: a quiet install with every feature, the files and both shortcuts where
Windows users expect them (the peer library and the examples in the folder
developer), the installed korvane.exe showing the installed demo peer, then a
quiet uninstall that leaves nothing behind, the developer folder included;
and, read from the MSI's tables, what Windows asks of a per-user install for
that: each folder removed on uninstall, each component kept under HKCU.

    msi_test.py PACKAGE_DIR BUILD_DIR

Runs on a prepared display and prefix (tests/e2e/e2e-session.sh run), with
PACKAGE_DIR holding korvane-VERSION-win32.msi and the zip's staged files.
"""

import glob
import os
import re
import subprocess
import sys
import time
import unittest

PACKAGES, BUILD = sys.argv[1], sys.argv[2]
PROBE = os.path.join(BUILD, "korvane-probe.exe")
SHIPPED = ["README.txt", "korvane-peer.exe", "korvane.exe", "minimal_peer.c",
           "peer-protocol.txt"]
DEVELOPER = ["README.txt", "korvane_peer.dll", "korvane_peer.h", "libkorvane_peer.a",
             "libkorvane_peer.dll.a", "minimal_peer.c", "monitor.c"]


def wine(*args, timeout=120):
    return subprocess.run(["wine", *args], capture_output=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def unix_path(windows_path):
    return wine("winepath", "-u", windows_path).stdout.decode().strip()


def folder(variable):
    """A folder of the user's profile as Windows names it, as a Unix path."""
    value = wine("cmd", "/c", "echo", f"%{variable}%").stdout.decode().strip()
    assert value and "%" not in value, (variable, value)
    return unix_path(value)


def files_under(root):
    found = set()
    for path, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(path, name), root))
    return found


def registry_mentions():
    """Lines of the whole registry that name the program."""
    out = os.path.join(os.environ["WINEPREFIX"], "registry-export.reg")
    done = wine("regedit", "/E", "Z:" + out.replace("/", "\\"))
    assert done.returncode == 0, done
    with open(out, "rb") as f:
        text = f.read().decode("utf-16", errors="replace")
    os.remove(out)
    return sorted(line for line in text.splitlines() if re.search("korvane", line, re.I))


def child(parent, name):
    """parent/name, whatever the case of name on disk (Wine says StartUp)."""
    for entry in os.listdir(parent):
        if entry.lower() == name.lower():
            return os.path.join(parent, entry)
    return os.path.join(parent, name)


def lnk_target(path):
    """The target path a shell link holds (its LinkInfo's local base path)."""
    data = open(path, "rb").read()
    assert data[:4] == b"\x4c\x00\x00\x00", "not a shell link"
    return re.findall(rb"[A-Za-z]:\\[ -~]+?\.exe", data)


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        msis = glob.glob(os.path.join(PACKAGES, "korvane-*-win32.msi"))
        assert len(msis) == 1, msis
        cls.msi_path = msis[0]
        cls.msi = "Z:" + msis[0].replace("/", "\\")
        cls.drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        cls.programs = os.path.join(folder("LOCALAPPDATA"), "Programs", "Korvane")
        cls.menu = os.path.join(folder("APPDATA"), "Microsoft", "Windows", "Start Menu",
                                "Programs")
        cls.staged = os.path.join(PACKAGES, "staged")

    def test_installs_per_user_runs_and_uninstalls_cleanly(self):
        files_before = files_under(self.drive)
        registry_before = registry_mentions()
        self.assertFalse(os.path.exists(self.programs), "not installed before the test")

        done = wine("msiexec", "/i", self.msi, "/qn", "ADDLOCAL=ALL")
        self.assertEqual(done.returncode, 0, done)
        installed = [True]
        # Whatever fails below, the next run finds the prefix as it was.
        self.addCleanup(lambda: installed[0] and wine("msiexec", "/x", self.msi, "/qn"))

        # The install is seen in the registry, so the check after it can fail.
        self.assertGreater(len(registry_mentions()), len(registry_before))

        # The files, as the zip has them, in the user's programs folder, and
        # the developer's files in its folder developer.
        self.assertEqual(sorted(os.listdir(self.programs)), sorted(SHIPPED + ["developer"]))
        developer = os.path.join(self.programs, "developer")
        self.assertTrue(os.path.isdir(developer), developer)
        self.assertEqual(sorted(os.listdir(developer)), sorted(DEVELOPER))
        everything = SHIPPED + [os.path.join("developer", n) for n in DEVELOPER]
        self.assertEqual(files_under(self.programs), set(everything))
        for name in everything:
            with open(os.path.join(self.programs, name), "rb") as a, \
                 open(os.path.join(self.staged, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        # Per user: nothing in the machine's program folders.
        for shared in ("Program Files", "Program Files (x86)"):
            self.assertFalse(glob.glob(os.path.join(self.drive, shared, "*orvane*")), shared)

        # A Start menu shortcut, and the Startup feature's, both to korvane.exe.
        for link in (os.path.join(self.menu, "Korvane.lnk"),
                     os.path.join(child(self.menu, "Startup"), "Korvane.lnk")):
            self.assertTrue(os.path.isfile(link), link)
            targets = [t.decode().lower() for t in lnk_target(link)]
            self.assertTrue(targets and all(t.endswith("\\programs\\korvane\\korvane.exe")
                                            for t in targets), (link, targets))

        # The installed programs work: the display shows the installed demo.
        peer = subprocess.Popen(["wine", os.path.join(self.programs, "korvane-peer.exe"), "demo"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        display = subprocess.Popen(["wine", os.path.join(self.programs, "korvane.exe")],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            # Shown, sized and titled for the demo's 132 columns.
            deadline = time.monotonic() + 20
            line = ""
            while time.monotonic() < deadline:
                line = wine(PROBE, "info").stdout.decode()
                if "visible=1" in line and "title=Korvane [132x24]" in line:
                    break
                time.sleep(0.1)
            self.assertIn("visible=1", line)
            self.assertIn("title=Korvane [132x24]", line)
        finally:
            for process in (display, peer):
                process.kill()
                process.wait(10)

        done = wine("msiexec", "/x", self.msi, "/qn")
        self.assertEqual(done.returncode, 0, done)
        installed[0] = False
        self.assertFalse(os.path.exists(developer))
        self.assertFalse(os.path.exists(self.programs))
        self.assertEqual(files_under(self.drive) - files_before, set(), "files left behind")
        self.assertEqual(registry_mentions(), registry_before, "registry entries left behind")

    def test_every_folder_in_the_profile_is_removed_on_uninstall_and_kept_under_hkcu(self):
        # What Windows Installer asks of a per-user install, read from the
        # MSI's tables (Wine's msiexec removes empty folders without it, so
        # the install above cannot show it): each folder it makes in the
        # profile has a RemoveFolder entry run on uninstall, and each of its
        # components there has an HKCU value as its key path.
        def table(name):
            done = subprocess.run(["msiinfo", "export", self.msi_path, name],
                                  capture_output=True, text=True, check=True)
            return [line.split("\t") for line in done.stdout.splitlines()[3:] if line]
        # Directory: Directory, Directory_Parent, DefaultDir.
        directories = table("Directory")
        parents = {row[0]: row[1] for row in directories}
        names = {row[0]: row[2].split("|")[-1] for row in directories}

        def in_profile(directory):
            while directory:
                if directory == "LocalAppDataFolder":
                    return True
                directory = parents.get(directory)
            return False
        made = {d for d in parents if in_profile(d) and d != "LocalAppDataFolder"}
        self.assertIn("INSTALLDIR", made)
        self.assertEqual([names[d] for d, parent in parents.items() if parent == "INSTALLDIR"],
                         ["developer"])
        # RemoveFile: FileKey, Component_, FileName, DirProperty, InstallMode.
        removed = {row[3] for row in table("RemoveFile")
                   if row[2] == "" and int(row[4]) & 2}
        self.assertEqual(made - removed, set(), "folders not removed on uninstall")
        # Component: Component, ComponentId, Directory_, Attributes, Condition, KeyPath.
        # Registry: Registry, Root, Key, Name, Value, Component_ (Root 1 is HKCU).
        hkcu = {row[0] for row in table("Registry") if row[1] == "1"}
        for row in table("Component"):
            if row[2] in made:
                self.assertIn(row[5], hkcu, f"{row[0]}: its key path is not an HKCU value")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

#!/usr/bin/env python3
"""The MSI's tables, read with msitools, for what a run under Wine cannot
show or Wine does differently:

- the custom action that asks the programs running from the install folder
  to end (installer/end_running.cpp): a DLL of the package's own Binary
  table whose entry is the one the table names, run at once, as the user,
  with its outcome ignored, after the install folder is known and before
  Windows looks for files in use and before an upgrade removes the older
  Korvane; and the one that starts the installed korvane.exe again, when the
  first has ended one, once an upgrade or a repair is done;
- no system folder (one the package does not make, such as the Start menu
  or the Startup folder) is removed, made or used as a component's folder.
  The last matters under Wine: Wine's msi (Wine 8) removes the folder of
  every component it uninstalls when that folder is left empty, authored
  or not, so a component in the StartupFolder took the user's empty Startup
  folder with it (the e2e installer cases show that it no longer does).

    msi_tables_test.py PACKAGE_DIR

PACKAGE_DIR holds korvane-VERSION-win32.msi (tests/package/build_packages.sh).
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

PACKAGES = sys.argv[1]
OBJDUMP = "i686-w64-mingw32-objdump"

# Custom action type bits (the CustomAction table's Type column).
BASE_TYPE = 0x3F          # what runs: 1 is a DLL in the Binary table
CONTINUE = 0x40           # its result is ignored
ASYNC = 0x80
IN_SCRIPT = 0x400         # deferred, rollback or commit: run later, from the script
NO_IMPERSONATE = 0x800    # run as the installer's service, not as the user


def msi_path():
    msis = glob.glob(os.path.join(PACKAGES, "korvane-*-win32.msi"))
    assert len(msis) == 1, msis
    return msis[0]


def table(msi, name):
    """The rows of a table, each a list of its columns (after the three
    header lines of msiinfo's export: names, types, table and keys)."""
    # msiinfo writes a table's streams (the Binary table's) as files into a
    # folder named for the table, in the folder it runs in.
    with tempfile.TemporaryDirectory() as work:
        done = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True,
                              check=True, cwd=work)
    return [line.split("\t") for line in done.stdout.splitlines()[3:] if line]


def exports(dll):
    """The names a DLL exports, as objdump lists them."""
    done = subprocess.run([OBJDUMP, "-p", dll], capture_output=True, text=True, check=True)
    listing = done.stdout.split("[Ordinal/Name Pointer] Table", 1)
    assert len(listing) == 2, "no export table in " + dll
    names = []
    for line in listing[1].splitlines()[1:]:
        found = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
        if not found:
            break
        names.append(found.group(1))
    return names


class Tables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.msi = os.path.abspath(msi_path())

    def rows(self, name):
        return table(self.msi, name)

    def end_running_action(self):
        # CustomAction: Action, Type, Source, Target, ExtendedType.
        actions = {row[0]: row for row in self.rows("CustomAction")}
        self.assertIn("EndRunningKorvane", actions)
        return actions["EndRunningKorvane"]

    def test_the_end_running_action_is_a_dll_of_the_package_run_at_once_as_the_user(self):
        _, kind, source, entry = self.end_running_action()[:4]
        kind = int(kind)
        self.assertEqual(kind & BASE_TYPE, 1, f"type {kind}: not a DLL in the Binary table")
        self.assertEqual(kind & (CONTINUE | ASYNC), CONTINUE,
                         f"type {kind}: not waited for, or its result not ignored")
        self.assertEqual(kind & IN_SCRIPT, 0, f"type {kind}: not run at once")
        self.assertEqual(kind & NO_IMPERSONATE, 0, f"type {kind}: not run as the user")

        # Binary: Name, Data; the stream is named Binary.<Name>.
        self.assertIn(source, [row[0] for row in self.rows("Binary")])
        with tempfile.TemporaryDirectory() as work:
            dll = os.path.join(work, "action.dll")
            with open(dll, "wb") as f:
                subprocess.run(["msiinfo", "extract", self.msi, "Binary." + source], stdout=f,
                               check=True)
            with open(dll, "rb") as f:
                self.assertEqual(f.read(2), b"MZ", "the Binary stream is not a program file")
            # The installer looks the entry up by the Target's name: a
            # decorated or missing export fails, and the failure is ignored.
            self.assertIn(entry, exports(dll))

    def test_the_end_running_action_runs_after_costing_and_before_files_in_use_are_looked_for(self):
        # InstallExecuteSequence: Action, Condition, Sequence.
        sequence = {row[0]: int(row[2]) for row in self.rows("InstallExecuteSequence")}
        self.assertIn("EndRunningKorvane", sequence)
        at = sequence["EndRunningKorvane"]
        # INSTALLDIR is known once CostFinalize has run.
        self.assertGreater(at, sequence["CostFinalize"])
        # Windows looks for files in use in InstallValidate, and an upgrade
        # removes the older Korvane in RemoveExistingProducts.
        self.assertLess(at, sequence["InstallValidate"])
        self.assertLess(at, sequence["RemoveExistingProducts"])
        self.assertLess(at, sequence["RemoveFiles"])
        self.assertLess(at, sequence["InstallFiles"])

    def test_korvane_is_started_again_after_an_upgrade_or_repair_that_ended_it(self):
        actions = {row[0]: row for row in self.rows("CustomAction")}
        self.assertIn("StartKorvaneAgain", actions)
        _, kind, source, _ = actions["StartKorvaneAgain"][:4]
        kind = int(kind)
        # An installed program file, started without waiting for it.
        self.assertEqual(kind & BASE_TYPE, 18, f"type {kind}: not an installed program")
        self.assertEqual(kind & (CONTINUE | ASYNC), CONTINUE | ASYNC,
                         f"type {kind}: waited for, or its result not ignored")
        self.assertEqual(kind & IN_SCRIPT, 0, f"type {kind}: not run at once")
        self.assertEqual(kind & NO_IMPERSONATE, 0, f"type {kind}: not run as the user")
        # File: File, Component_, FileName, ...; the program is the display,
        # in the install folder.
        files = {row[0]: row for row in self.rows("File")}
        components = {row[0]: row[2] for row in self.rows("Component")}
        self.assertEqual(files[source][2].split("|")[-1], "korvane.exe")
        self.assertEqual(components[files[source][1]], "INSTALLDIR")

        rows = {row[0]: row for row in self.rows("InstallExecuteSequence")}
        condition, at = rows["StartKorvaneAgain"][1], int(rows["StartKorvaneAgain"][2])
        self.assertGreater(at, int(rows["InstallFinalize"][2]), "started before the files are in")
        # Only when the end-running action ended one: the property it sets
        # is the one the condition reads.
        flag = re.match(r"(\w+) AND NOT REMOVE~=\"ALL\"$", condition)
        self.assertTrue(flag, condition)
        with tempfile.TemporaryDirectory() as work:
            dll = os.path.join(work, "action.dll")
            with open(dll, "wb") as f:
                subprocess.run(["msiinfo", "extract", self.msi,
                                "Binary." + self.end_running_action()[2]], stdout=f, check=True)
            with open(dll, "rb") as f:
                self.assertIn(flag.group(1).encode("utf-16-le") + b"\0\0", f.read())

    def test_no_system_folder_is_removed_made_or_a_components_folder(self):
        # Directory: Directory, Directory_Parent, DefaultDir. A DefaultDir of
        # "." names a folder of the system's (the Windows Installer sets it),
        # as does the root, TARGETDIR.
        directories = self.rows("Directory")
        system = {row[0] for row in directories if row[2] == "." or row[1] == ""}
        self.assertTrue({"StartupFolder", "ProgramMenuFolder", "LocalAppDataFolder"} <= system,
                        system)
        # RemoveFile: FileKey, Component_, FileName, DirProperty, InstallMode.
        removed = {row[3] for row in self.rows("RemoveFile")}
        self.assertTrue(removed, "the package removes no folder: the check proves nothing")
        self.assertEqual(removed & system, set(), "a system folder is removed")
        # CreateFolder: Directory_, Component_.
        made = {row[0] for row in self.rows("CreateFolder")}
        self.assertEqual(made & system, set(), "a system folder is made (and removed after)")
        # Component: Component, ComponentId, Directory_, Attributes, Condition, KeyPath.
        components = {row[0]: row[2] for row in self.rows("Component")}
        in_system = {name: folder for name, folder in components.items() if folder in system}
        self.assertEqual(in_system, {}, "components in a system folder (Wine removes it if empty)")

    def test_the_shortcuts_are_still_in_the_start_menu_and_the_startup_folder(self):
        # Shortcut: Shortcut, Directory_, Name, Component_, Target, ...
        shortcuts = {row[0]: (row[1], row[3], row[4]) for row in self.rows("Shortcut")}
        self.assertEqual(shortcuts.get("StartMenuKorvane", ("",))[0], "ProgramMenuFolder")
        self.assertEqual(shortcuts.get("StartupKorvane", ("",))[0], "StartupFolder")
        # The Startup shortcut is the Startup feature's, the other the main one's.
        # FeatureComponents: Feature_, Component_.
        features = {row[1]: row[0] for row in self.rows("FeatureComponents")}
        self.assertEqual(features[shortcuts["StartupKorvane"][1]], "Startup")
        self.assertEqual(features[shortcuts["StartMenuKorvane"][1]], "Main")
        for _, _, target in shortcuts.values():
            self.assertEqual(target, "[INSTALLDIR]korvane.exe")

    def test_only_the_startup_shortcut_marks_its_start_as_the_sessions(self):
        # A start with the mark that finds Korvane running ends unseen, so that
        # the sign-in's restart and this shortcut make one Korvane, not two; a
        # start from the Start menu is the user's, and shows the window.
        arguments = {row[0]: row[5] for row in self.rows("Shortcut")}
        self.assertEqual(arguments.get("StartupKorvane"), "/session-start")
        self.assertEqual(arguments.get("StartMenuKorvane"), "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

#!/usr/bin/env python3
"""A failed or cancelled installation leaves the machine as it was: each case below injects one
fault into a real installation under Wine, compares a listing of the prefix (files, registry,
shortcuts, the list of installed software) taken before the run with one taken after it, and then
checks that the next good run installs the product.

The full disk is a small tmpfs mounted (as root) under the build tree in place of the product's
folder; without root that case is skipped.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from test_install_run import REG, Registry, exit_code, read  # noqa: E402

PRODUCT = "Rollback Test"
TITLE = "Rollback Test Installation"
DEST = ("Program Files (x86)", "Quillmore", PRODUCT)
WINDEST = "C:\\" + "\\".join(DEST)
COMPANY_KEY = "HKLM\\SOFTWARE\\Quillmore"
KEY = COMPANY_KEY + "\\" + PRODUCT
RECORDS = r"HKLM\SOFTWARE\Brackwen"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
# Data.bin does not compress: it spans disks of 40,000 bytes and does not fit on a 64 KiB disk.
PAYLOAD = {"Readme.txt": b"the new text\r\n", "Data.bin": random.Random(15).randbytes(150000)}
# The registration of a server that cannot be loaded fails only at the end of the run, after the
# files, the shortcut, the registry key and the uninstall entry are in place.
BROKEN = """  object Broken: TInstallFile
    Container = Install1
    FileName = 'Broken.dll'
    DestName = 'Broken.dll'
    ActiveX = True
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = 3
  end
"""
PROJECT = """object Form1: TForm1
  ApplicationTitle = '{title}'
  object Install1: TInstall
    DestDir = '\\Quillmore\\{product}'
    AutoMaximizeWindow = False
    Information.CompanyName = 'Quillmore'
    Information.ProductName = '{product}'
  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
  end
  object psObjectLink: TpsObjectLink
  end
  object Readme: TInstallFile
    Container = Install1
    FileName = 'Readme.txt'
    DestName = 'Readme.txt'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = 0
  end
  object Data: TInstallFile
    Container = Install1
    FileName = 'Data.bin'
    DestName = 'Data.bin'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = 1
  end
  object Uninstaller: TUninstallEXE
    Container = Install1
    FileName = 'uninstall.exe'
    DestName = 'uninstall.exe'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = 2
  end
{broken}  object MainGroup: TMainLinkGroup
    Container = Install1
    DestDir = '\\{product}'
  end
  object ReadmeLink: TInstallMainLink
    Container = MainGroup
    DestDirType = psContainerDestDir
    LinkName = 'Readme.lnk'
    Method = mtShellLinkInterface
    ObjectLink = Readme
    ObjectLocationType = psObjectLink
  end
  object Settings: TInstallRegistry
    Container = Install1
    KeySpecifierType = ksProductName
    Entries = <
      item
        Ident = 'Level'
        Text = 'new'
      end
      item
        Ident = 'Colour'
        Text = 'green'
      end>
  end
end
"""

# Left out of the listing: what Wine itself changes while programs run, and the install records
# (a failed run keeps its record on purpose).
SKIPPED_DIRS = {"temp", "cache", "inetcache", "history", "cookies"}
IGNORED_KEYS = ("HKEY_LOCAL_MACHINE\\SOFTWARE\\BRACKWEN", "HKEY_CURRENT_USER\\SOFTWARE\\WINE")


def listing_of_files(root):
    """Every file and folder under root: its path, and the size and time of each file (a file
    written again with the same bytes counts as changed)."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d.lower() not in SKIPPED_DIRS)
        rel = os.path.relpath(folder, root)
        entries[rel + os.sep] = "folder"
        # Wine links the user's folders to the host's: a link is listed, not followed.
        for name in dirs:
            if os.path.islink(os.path.join(folder, name)):
                entries[os.path.join(rel, name)] = os.readlink(os.path.join(folder, name))
        for name in files:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                status = os.stat(path)
                entries[os.path.join(rel, name)] = (status.st_size, status.st_mtime_ns)
    return entries


class MachineListing(unittest.TestCase):
    """Listings of the prefix before and after a run, and the checks on them. A subclass sets
    cls.wine, cls.registry and cls.dest."""

    @classmethod
    def programs_folder(cls):
        users = os.path.join(cls.wine.prefix, "drive_c", "users")
        for root, dirs, _ in os.walk(users):
            if root.endswith(os.path.join("Start Menu", "Programs")):
                return os.path.join(root, PRODUCT)
            dirs[:] = [d for d in dirs if d.lower() not in SKIPPED_DIRS]
        raise AssertionError("no Programs folder in the prefix")

    def snapshot(self):
        """The prefix as a listing: files of drive C:, and the registry as reg.exe shows it
        (the install record, which a failed run keeps on purpose, aside)."""
        registry = []
        for key in ("HKLM\\SOFTWARE", "HKCU\\Software",
                    r"HKLM\System\CurrentControlSet\Control\Session Manager"):
            shown = self.wine.run(REG, "query", key, "/s", timeout=120)
            self.assertEqual(shown.rc, 0, shown)
            keep = True
            for line in shown.out.splitlines():
                if line.startswith("HKEY_"):
                    keep = not line.upper().startswith(IGNORED_KEYS)
                if keep and line.strip():
                    registry.append(line.rstrip())
        files = listing_of_files(os.path.join(self.wine.prefix, "drive_c"))
        if os.path.islink(self.dest):  # the product's folder on a disk of its own
            files.update({"dest:" + k: v for k, v in listing_of_files(self.dest).items()})
        return {"files": files, "registry": registry}

    def assertSameMachine(self, before, after):
        files_before, files_after = before["files"], after["files"]
        changed = sorted(k for k in set(files_before) | set(files_after)
                         if files_before.get(k) != files_after.get(k))
        self.assertEqual(changed, [], "files that differ from before the run")
        added = sorted(set(after["registry"]) - set(before["registry"]))
        removed = sorted(set(before["registry"]) - set(after["registry"]))
        self.assertEqual((added, removed), ([], []), "registry lines that differ")

    def clean_product(self):
        """Removes the product's keys, record, folder and shortcuts; then puts an older
        Readme.txt and registry value in place, which a failed run must leave as they are."""
        for key in (RECORDS, KEY, UNINSTALL_KEY):
            self.registry.delete(key)
        shutil.rmtree(os.path.dirname(self.dest), ignore_errors=True)
        shutil.rmtree(self.programs_folder(), ignore_errors=True)
        os.makedirs(self.dest)
        with open(os.path.join(self.dest, "Readme.txt"), "wb") as f:
            f.write(b"the old text")
        added = self.wine.run(REG, "add", KEY, "/v", "Level", "/d", "old", "/f")
        self.assertEqual(added.rc, 0, added)

    @classmethod
    def remove_product(cls, company_key_was_there):
        """Leaves the prefix without this product's key, folder, shortcuts or record for the
        suites that follow (the demo lists the program folders)."""
        for key in (RECORDS, KEY, UNINSTALL_KEY):
            cls.registry.delete(key)
        if not company_key_was_there:
            cls.registry.delete(COMPANY_KEY)
        shutil.rmtree(os.path.dirname(cls.dest), ignore_errors=True)
        shutil.rmtree(cls.programs_folder(), ignore_errors=True)

    def assertInstalled(self, setup):
        """What a good run leaves: the files, the shortcut, the uninstall entry and the registry
        values; no install record of the program Setup, no copies of replaced files."""
        for name, data in PAYLOAD.items():
            self.assertEqual(read(os.path.join(self.dest, name)), data, name)
        self.assertTrue(os.path.isfile(os.path.join(self.programs_folder(), "Readme.lnk")))
        log = self.registry.values(UNINSTALL_KEY)
        self.assertEqual(log["DisplayName"], PRODUCT, log)
        self.assertEqual(self.registry.values(KEY), {"Level": "new", "Colour": "green"})
        records = [self.registry.values(RECORDS + "\\Install\\" + name)
                   for name in self.registry.subkeys(RECORDS + "\\Install")]
        self.assertNotIn(winetest.Wine.winpath(setup), [r.get("Path") for r in records],
                         "the record goes with a good run")
        leftovers = [n for n in os.listdir(self.dest) if ".~bw" in n or n.startswith("~bw")]
        self.assertEqual(leftovers, [], "the copies of replaced files are removed")

    def fail_run(self, setup, *args, expected_rc=1603):
        """Runs setup; the failure is shown in a message box, whose texts are returned after it
        is closed."""
        program = self.wine.start(setup, *args)
        self.addCleanup(program.kill)
        if expected_rc == 1603:
            box = self.wine.window("--class", "#32770")
            texts = [c.text for c in box.controls if c.cls == "Static" and c.text]
            clicked = self.wine.robot("click", "--class", "#32770", "--button", "OK")
            self.assertEqual(clicked.rc, 0, clicked)
        else:
            texts = []
        self.assertEqual(program.wait(60).rc, exit_code(expected_rc))
        return texts


class Rollback(MachineListing):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.registry = Registry(cls.wine)
        cls.company_key_was_there = cls.wine.run(REG, "query", COMPANY_KEY).rc == 0
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-rollback-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        cls.payload = os.path.join(cls.work, "payload")
        os.makedirs(cls.payload)
        for name, data in PAYLOAD.items():
            with open(os.path.join(cls.payload, name), "wb") as f:
                f.write(data)
        shutil.copy(cls.wine.exe("uninstall"), os.path.join(cls.payload, "uninstall.exe"))
        with open(os.path.join(cls.payload, "Broken.dll"), "wb") as f:
            f.write(b"not a program at all")
        cls.setup = cls.stamp("good", "")
        cls.late_setup = cls.stamp("late", BROKEN)
        cls.source = cls.archive("source", ["Readme.txt", "Data.bin", "uninstall.exe"])
        cls.late_source = cls.archive("late-source",
                                      ["Readme.txt", "Data.bin", "uninstall.exe", "Broken.dll"])
        cls.dest = os.path.join(cls.wine.prefix, "drive_c", *DEST)
        cls.damaged = os.path.join(cls.work, "damaged")
        os.makedirs(cls.damaged)
        data = bytearray(read(os.path.join(cls.source, "files.1")))
        data[len(data) // 3:len(data) // 3 + 64] = b"\xff" * 64  # inside Data.bin's data
        with open(os.path.join(cls.damaged, "files.1"), "wb") as f:
            f.write(data)

    @classmethod
    def tearDownClass(cls):
        cls.remove_product(cls.company_key_was_there)

    @classmethod
    def stamp(cls, name, broken):
        project = os.path.join(cls.work, name + ".bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(PROJECT.format(title=TITLE, product=PRODUCT, broken=broken))
        setup = os.path.join(cls.work, name, "setup.exe")
        os.makedirs(os.path.dirname(setup))
        stamped = cls.wine.run("bwproject", "stamp", project, cls.wine.exe("bwsetup"), setup)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the test project failed: {stamped}")
        return setup

    @classmethod
    def archive(cls, name, files):
        source = os.path.join(cls.work, name)
        os.makedirs(source)
        archive = winetest.Wine.winpath(os.path.join(source, "files.1"))
        for file_id, file in enumerate(files):
            added = cls.wine.run("bwarc", "add", archive, file, "--id", file_id,
                                 *(["--append"] if file_id else []), cwd=cls.payload)
            if added.rc != 0:
                raise winetest.WineError(f"making files.1 failed: {added}")
        return source

    def setUp(self):
        self.clean_product()

    def assertGoodRunSucceeds(self):
        result = self.wine.run(self.setup, "-s" + winetest.Wine.winpath(self.source), timeout=120)
        self.assertEqual(result.rc, 0, result)
        self.assertInstalled(self.setup)

    def test_a_failure_at_the_end_takes_back_files_shortcut_registry_and_log(self):
        before = self.snapshot()
        texts = self.fail_run(self.late_setup, "-s" + winetest.Wine.winpath(self.late_source))
        self.assertIn("Broken.dll", " ".join(texts))
        self.assertSameMachine(before, self.snapshot())
        self.assertEqual(read(os.path.join(self.dest, "Readme.txt")), b"the old text")
        self.assertGoodRunSucceeds()

    def test_a_damaged_archive_takes_back_what_came_before(self):
        before = self.snapshot()
        self.fail_run(self.setup, "-s" + winetest.Wine.winpath(self.damaged))
        self.assertSameMachine(before, self.snapshot())
        self.assertGoodRunSucceeds()

    def test_a_missing_disk_cancelled_and_a_killed_run_are_taken_back(self):
        spanned = os.path.join(self.work, "spanned")
        shutil.rmtree(spanned, ignore_errors=True)
        made = self.wine.run("bwarc", "span", winetest.Wine.winpath(
            os.path.join(self.source, "files.1")), winetest.Wine.winpath(spanned),
            "--disk-size", 40000)
        self.assertEqual(made.rc, 0, made)
        self.assertTrue(os.path.exists(os.path.join(spanned, "files.2")), os.listdir(spanned))
        for name in os.listdir(spanned):
            if name != "files.1":
                os.remove(os.path.join(spanned, name))
        before = self.snapshot()

        # Cancel where the next disk is asked for.
        program = self.wine.start(self.setup, "-s" + winetest.Wine.winpath(spanned))
        self.addCleanup(program.kill)
        box = self.wine.window("--class", "#32770")
        self.assertIn("Please insert disk #2", [c.text for c in box.controls])
        clicked = self.wine.robot("click", "--class", "#32770", "--button", "Cancel")
        self.assertEqual(clicked.rc, 0, clicked)
        self.assertEqual(program.wait(60).rc, exit_code(1602))
        self.assertSameMachine(before, self.snapshot())

        # Killed there: the next run of the same program takes it back before it starts; a run
        # that then fails leaves the machine as it was before both.
        program = self.wine.start(self.setup, "-s" + winetest.Wine.winpath(spanned))
        self.addCleanup(program.kill)
        self.wine.window("--class", "#32770")
        program.kill()
        self.assertTrue(os.path.exists(os.path.join(self.dest, "Readme.txt.~bw1")))
        self.fail_run(self.setup, "-s" + winetest.Wine.winpath(self.damaged))
        self.assertSameMachine(before, self.snapshot())
        self.assertGoodRunSucceeds()

    def test_a_full_disk_takes_back_what_came_before(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        disk = os.path.join(os.environ["BW_BUILD_DIR"], "rollback-full-disk")
        os.makedirs(disk, exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs: {mounted.stderr}")
        self.addCleanup(subprocess.run, ["umount", disk], capture_output=True)
        self.addCleanup(lambda: os.path.islink(self.dest) and os.remove(self.dest))
        # The product's folder lives on the small disk: Data.bin does not fit.
        shutil.rmtree(self.dest)
        os.makedirs(os.path.join(disk, PRODUCT))
        with open(os.path.join(disk, PRODUCT, "Readme.txt"), "wb") as f:
            f.write(b"the old text")
        os.symlink(os.path.join(disk, PRODUCT), self.dest)
        before = self.snapshot()
        texts = self.fail_run(self.setup, "-s" + winetest.Wine.winpath(self.source))
        self.assertIn("The disk is full", " ".join(texts))
        self.assertSameMachine(before, self.snapshot())
        self.assertEqual(read(os.path.join(self.dest, "Readme.txt")), b"the old text")
        os.remove(self.dest)
        shutil.rmtree(os.path.join(disk, PRODUCT))
        os.makedirs(self.dest)
        self.assertGoodRunSucceeds()


if __name__ == "__main__":
    unittest.main()

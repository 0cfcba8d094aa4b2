#!/usr/bin/env python3
"""The floppy transfer as an author starts it: `setup.exe *TODISK` of a built distribution copies
the loading program, setup.1 and files.1 onto drive A:, a real 1.44 MB tmpfs, and spans files.1
over numbered disk files as each disk fills; the robot answers "Please insert disk N" after the
test has taken the full disk's files away. Cancel at the prompt ends with "Aborted by user".
The disks then install: the setup program asks for each next disk with its change-disk form, and
the robot puts the disk in and presses Proceed (once looking with Browse first). In other runs the
disks' files lie in a folder on drive C:, which the robot chooses with Browse.

Drive A: belongs to the whole prefix, so the test makes a prefix of its own under the build tree.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from test_copy import FILE_PHASE_MANAGERS  # noqa: E402

TITLE = "Floppy Test Installation"
MESSAGE_BOX = ("--class", "#32770")
DISK_FORM = ("--title", "Setup needs the next disk")
BROWSER = ("--class", "#32770", "--title", "Browse for Folder")
DEST = ("Program Files (x86)", "Quillmore", "Floppy Test")
WINEBOOT = r"C:\windows\system32\wineboot.exe"
# Random bytes do not compress. More than the rest of the first disk and a whole second one,
# however small the programs on the first disk get: files.1 always spans three disks or more.
PAYLOAD = {"Big.bin": os.urandom(2_600_000), "Small.txt": b"small\r\n"}
PROJECT = f"""object Form1: TForm1
  ApplicationTitle = '{TITLE}'
  object Install1: TInstall
    DestDir = '\\Quillmore\\Floppy Test'
    Information.ProductName = 'Floppy Test'
  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
  end
""" + FILE_PHASE_MANAGERS + "".join(f"""  object File{i}: TInstallFile
    Container = Install1
    IncludeFromDir = 'payload'
    FileName = '{name}'
    DestName = '{name}'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = {i}
  end
""" for i, name in enumerate(PAYLOAD)) + "end\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def spanned_entries(disks):
    """The files of a spanned archive given as the bytes of its disk files, read by its
    documented layout: [(stored name, contents)]."""
    count, spanned = struct.unpack_from("<iB", disks[0], 0)
    assert spanned == 1, "the spanned form"
    entries = []
    for i in range(count):
        header = disks[0][5 + 172 * i:5 + 172 * (i + 1)]
        last_disk, = struct.unpack_from("<B", header, 12)
        end, = struct.unpack_from("<i", header, 16)
        name = header[21:21 + header[20]].decode("latin-1")
        size, start, compressed = struct.unpack_from("<iii", header, 128)
        first_disk, = struct.unpack_from("<B", header, 140)
        if first_disk == last_disk:
            data = disks[first_disk - 1][start:end + 1]
        else:
            data = disks[first_disk - 1][start:] + b"".join(disks[first_disk:last_disk - 1]) + \
                disks[last_disk - 1][:end + 1]
        assert len(data) == compressed
        contents = zlib.decompress(data)
        assert len(contents) == size
        entries.append((name, contents))
    return entries


class FloppyTransfer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("mounting the 1.44 MB drive needs root")
        build = os.environ["BW_BUILD_DIR"]
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-floppy-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        # The distribution, built in the test run's prefix.
        runner = winetest.Wine()
        payload = os.path.join(cls.work, "payload")
        os.makedirs(payload)
        for name, data in PAYLOAD.items():
            with open(os.path.join(payload, name), "wb") as f:
                f.write(data)
        project = os.path.join(cls.work, "floppy.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(PROJECT)
        cls.dist = os.path.join(cls.work, "dist")
        built = runner.run("bwproject", "build", project, cls.dist, timeout=180)
        if built.rc != 0:
            raise winetest.WineError(f"building the distribution failed: {built}")
        # A prefix of its own with drive A: on a real 1.44 MB medium.
        cls.prefix = os.path.join(build, "floppy-prefix")
        shutil.rmtree(cls.prefix, ignore_errors=True)
        cls.wine = winetest.Wine(dict(os.environ, WINEPREFIX=cls.prefix))
        cls.addClassCleanup(cls.stop_server)
        booted = cls.wine.run(WINEBOOT, "-i", timeout=300)
        if booted.rc != 0:
            raise winetest.WineError(f"wineboot -i failed: {booted}")
        cls.server = subprocess.Popen(["wineserver", "-p"], env=cls.wine.env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        cls.wine.run(r"C:\windows\syswow64\reg.exe", "add", r"HKCU\Software\Wine\X11 Driver",
                     "/v", "Managed", "/d", "N", "/f")
        cls.drive = os.path.join(cls.work, "a")
        os.makedirs(cls.drive)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1440k", "tmpfs", cls.drive],
                       check=True)
        cls.addClassCleanup(subprocess.run, ["umount", cls.drive], check=True)
        os.symlink(cls.drive, os.path.join(cls.prefix, "dosdevices", "a:"))

    @classmethod
    def stop_server(cls):
        subprocess.run(["wineserver", "-k"], env=cls.wine.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if getattr(cls, "server", None):
            cls.server.wait(60)
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def take_disk(self):
        """The files on the disk, which is then emptied as if another disk went in."""
        files = {name: read(os.path.join(self.drive, name)) for name in os.listdir(self.drive)}
        for name in files:
            os.remove(os.path.join(self.drive, name))
        return files

    def prompt(self):
        """The text of the next message box."""
        box = self.wine.window(*MESSAGE_BOX)
        self.assertEqual(box.title, TITLE)
        return [c.text for c in box.controls if c.cls == "Static" and c.text]

    def answer(self, button):
        self.assertEqual(self.wine.robot("click", *MESSAGE_BOX, "--button", button).rc, 0)

    def assert_no_private_folder_stays(self):
        """The loading program's private folder goes after the transfer, as after an install."""
        temp = self.wine.temp_dir()
        end = time.monotonic() + 60
        while [n for n in os.listdir(temp) if n.upper().startswith("BWS")]:
            if time.monotonic() > end:
                self.fail(f"a private folder stayed in {temp}: {os.listdir(temp)}")
            time.sleep(0.2)

    def put_disk(self, files):
        """Puts a disk with these files into the drive."""
        for name, data in files.items():
            with open(os.path.join(self.drive, name), "wb") as f:
                f.write(data)

    def transfer(self):
        """The distribution copied onto disks: {disk number: {file name: contents}}."""
        self.take_disk()
        transfer = self.wine.start(os.path.join(self.dist, "setup.exe"), "*TODISK")
        self.addCleanup(transfer.kill)
        # The test swaps the disks as asked: the transfer comes back to disk 1 at its end.
        disks, current = {}, 1
        while self.wine.robot("list", *MESSAGE_BOX, "--timeout", "10").rc == 0:
            text, = self.prompt()
            self.assertTrue(text.startswith("Please insert disk "), text)
            disks[current] = self.take_disk()
            current = int(text.rsplit(" ", 1)[1])
            self.put_disk(disks.get(current, {}))
            self.answer("OK")
        self.assertEqual(transfer.wait(60).rc, 0)
        disks[current] = self.take_disk()
        self.assert_no_private_folder_stays()
        return disks

    def test_the_distribution_spans_the_disks_and_cancel_aborts(self):
        disks = self.transfer()

        first = disks[1]
        self.assertEqual(first["setup.exe"], read(self.wine.exe("BrackwenLoadProgram")))
        self.assertEqual(first["setup.1"], read(os.path.join(self.dist, "setup.1")))
        self.assertGreaterEqual(len(disks), 3)
        self.assertEqual([list(disks[n]) for n in range(2, len(disks) + 1)],
                         [[f"files.{n}"] for n in range(2, len(disks) + 1)])
        parts = [first["files.1"]] + [disks[n][f"files.{n}"] for n in range(2, len(disks) + 1)]
        payload = winetest.Wine.winpath(os.path.join(self.work, "payload"))
        self.assertEqual(spanned_entries(parts),
                         [(payload + "\\" + name, data) for name, data in PAYLOAD.items()])

        # Again, with Cancel at the first prompt.
        transfer = self.wine.start(os.path.join(self.dist, "setup.exe"), "*TODISK")
        self.addCleanup(transfer.kill)
        self.assertEqual(self.prompt(), ["Please insert disk 2"])
        self.answer("Cancel")
        self.assertEqual(self.prompt(), ["Aborted by user"])
        self.answer("OK")
        self.assertEqual(transfer.wait(60).rc, 1)
        self.take_disk()
        self.assert_no_private_folder_stays()

    def test_the_disks_install_with_the_change_disk_form(self):
        """The user installs from the disks: the setup program asks for each next disk with the
        change-disk form, and the robot puts it in and presses Proceed."""
        disks = self.transfer()
        run, drive_a = self.install_from(disks)
        for disk in range(2, len(disks) + 1):
            with self.subTest(disk=disk):
                asking = self.wine.window(*DISK_FORM)
                texts = [c.text for c in asking.controls]
                self.assertIn(f"Please insert disk number {disk}", texts)
                self.assertIn("A:", texts, "the files are looked for on the drive")
                copying = self.wine.window("--title", "Copying installation files")
                self.assertIn("Big.bin", [c.text for c in copying.controls])
                if disk == 2:
                    self.browse_and_cancel()
                self.insert_folder(drive_a, os.path.join(self.disks, f"disk{disk}"))
                clicked = self.wine.robot("click", *DISK_FORM, "--button", "Proceed")
                self.assertEqual(clicked.rc, 0, clicked)
        self.assert_installed(run)

    def test_browse_points_the_form_at_a_folder_holding_the_disks(self):
        """The disks' files were copied to a folder on the hard disk. With disk 1 still in the
        drive the user browses to that folder for disk 2 and proceeds: disk 2 is read from there,
        and so is every later disk the folder holds; a disk it does not hold is asked for in the
        drive again."""
        disks = self.transfer()
        last = len(disks)
        for copied in ([2], list(range(2, last + 1))):
            with self.subTest(copied=copied):
                run, drive_a = self.install_from(disks)
                copies = ("Floppy copies", "Disk 2" if len(copied) == 1 else f"Disks 2 to {last}")
                self.write_folder(os.path.join(self.prefix, "drive_c", *copies),
                                  {k: v for disk in copied for k, v in disks[disk].items()})
                self.assertIn("Please insert disk number 2",
                              [c.text for c in self.wine.window(*DISK_FORM).controls])
                self.browse_to(copies)
                self.assertIn("C:\\" + "\\".join(copies),
                              [c.text for c in self.wine.window(*DISK_FORM).controls])
                shot = os.path.join(os.environ["BW_BUILD_DIR"], "floppy-change-disk.png")
                saved = self.wine.robot("shot", *DISK_FORM, "--file", winetest.Wine.winpath(shot))
                self.assertEqual(saved.rc, 0, saved)
                clicked = self.wine.robot("click", *DISK_FORM, "--button", "Proceed")
                self.assertEqual(clicked.rc, 0, clicked)
                # Drive A: still holds disk 1 when a disk the folder lacks is asked for.
                for disk in range(len(copied) + 2, last + 1):
                    texts = [c.text for c in self.wine.window(*DISK_FORM).controls]
                    self.assertIn(f"Please insert disk number {disk}", texts)
                    self.assertIn("A:", texts)
                    self.insert_folder(drive_a, os.path.join(self.disks, f"disk{disk}"))
                    clicked = self.wine.robot("click", *DISK_FORM, "--button", "Proceed")
                    self.assertEqual(clicked.rc, 0, clicked)
                self.assert_installed(run)

    def browse_to(self, folders):
        """Browse, and the folder C:\\FOLDERS chosen in the browser's tree as a user goes down
        it: each level selected and opened with the right arrow key; then OK."""
        clicked = self.wine.robot("click", *DISK_FORM, "--button", "Browse...")
        self.assertEqual(clicked.rc, 0, clicked)
        tree = [c.cls for c in self.wine.window(*BROWSER).controls].index("SysTreeView32")
        path = ("My Computer", " (C:)") + folders
        for level, node in enumerate(path):
            selected = self.wine.robot("select", *BROWSER, "--control", str(tree), "--item", node)
            self.assertEqual(selected.rc, 0, selected)
            if level < len(path) - 1:
                pressed = self.wine.robot("keys", *BROWSER, "--keys", "{RIGHT}")
                self.assertEqual(pressed.rc, 0, pressed)
        browser = self.wine.window(*BROWSER).controls[tree]
        self.assertEqual(browser.selected, folders[-1])
        self.assertIn("  " * len(path) + folders[-1], browser.items, "the node under its parent")
        shot = os.path.join(os.environ["BW_BUILD_DIR"], "floppy-browser.png")
        saved = self.wine.robot("shot", *BROWSER, "--file", winetest.Wine.winpath(shot))
        self.assertEqual(saved.rc, 0, saved)
        clicked = self.wine.robot("click", *BROWSER, "--button", "OK")
        self.assertEqual(clicked.rc, 0, clicked)

    def install_from(self, disks):
        """Starts the setup program on disk 1: (the running program, drive A:'s link)."""
        # A disk taken out of a real drive takes its open files with it; on the tmpfs they would
        # keep their room. Each disk is a folder of its own here, and drive A: is turned to the
        # one put in.
        drive_a = os.path.join(self.prefix, "dosdevices", "a:")
        self.addCleanup(self.insert_folder, drive_a, self.drive)
        self.disks = tempfile.mkdtemp(prefix="disks-", dir=self.work)
        for disk, files in disks.items():
            self.write_folder(os.path.join(self.disks, f"disk{disk}"), files)
        self.insert_folder(drive_a, os.path.join(self.disks, "disk1"))
        run = self.wine.start(r"A:\setup.exe")
        self.addCleanup(run.kill)
        return run, drive_a

    def assert_installed(self, run):
        self.assertEqual(run.wait(120).rc, 0)
        dest = os.path.join(self.prefix, "drive_c", *DEST)
        self.assertEqual({name: read(os.path.join(dest, name)) for name in os.listdir(dest)},
                         PAYLOAD)
        shutil.rmtree(dest)

    @staticmethod
    def write_folder(folder, files):
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)

    def browse_and_cancel(self):
        """Browse opens the shell's folder browser without the create button and the path edit;
        cancelled, it leaves the folder the disk is looked for in as it was."""
        clicked = self.wine.robot("click", *DISK_FORM, "--button", "Browse...")
        self.assertEqual(clicked.rc, 0, clicked)
        browser = self.wine.window(*BROWSER)
        self.assertNotIn("edit", [c.cls.lower() for c in browser.controls])
        self.assertEqual(sorted(c.text for c in browser.controls if c.cls.lower() == "button"),
                         ["Cancel", "OK"])
        clicked = self.wine.robot("click", *BROWSER, "--button", "Cancel")
        self.assertEqual(clicked.rc, 0, clicked)
        self.assertIn("A:", [c.text for c in self.wine.window(*DISK_FORM).controls])

    @staticmethod
    def insert_folder(drive, folder):
        """Drive A: shows Folder from now on."""
        os.remove(drive)
        os.symlink(folder, drive)

if __name__ == "__main__":
    unittest.main()

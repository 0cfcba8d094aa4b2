#!/usr/bin/env python3
"""The forms of the file phase as a user meets them, read and pressed with the robot:

- an installation from a spanned archive stops at the change-disk form for each disk that is not
  there; meanwhile the copy form shows how far the file and the whole installation have come.
  Proceed with the disk's files in place goes on to the end; Cancel ends the run as the user's
  cancel (exit code 1602) with nothing left behind;
- a web installation from a slow server shows the copy form with the transfer picture: the file
  bar follows the download while the total bar stays; Cancel there stops the download and the
  run ends as the user's cancel, taken back;
- an author's setup program that asks before a Cancel quits (the engine's OnUserAbort): No goes
  on to the end, Yes ends the run as the user's cancel.
"""

import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from test_install_run import REG, Registry, exit_code, read  # noqa: E402

TITLE = "Copy Test Installation"
PRODUCT = "Copy Test"
DEST = ("Program Files (x86)", "Quillmore", PRODUCT)
COPY_FORM = ("--title", "Copying installation files")
QUESTION = ("--title", "Quit the installation?")
DISK_FORM = ("--title", "Setup needs the next disk")
USER_CANCEL = 1602
UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
# Random bytes do not compress: the archive is as large as the payload, and spans by its size.
BIG = os.urandom(1_500_000)
PAYLOAD = {"Big.bin": BIG, "Small.txt": b"small\r\n"}
DISK_SIZE = 600_000


# The managers of the copy form and the change-disk form.
FILE_PHASE_MANAGERS = """  object Copying: TDialogManager
    Container = Install1
    ManagerType = dmDuringCopyFiles
  end
  object Disks: TDialogManager
    Container = Install1
    ManagerType = dmChangeDisk
  end
"""


def project_text(install_extra="", extra=""):
    files = "".join(f"""  object File{i}: TInstallFile
    Container = Install1
    IncludeFromDir = 'payload'
    FileName = '{name}'
    DestName = '{name}'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = {i}
  end
""" for i, name in enumerate(PAYLOAD))
    return f"""object Form1: TForm1
  ApplicationTitle = '{TITLE}'
  Caption = 'Copy Test'
  object Install1: TInstall
    DestDir = '\\Quillmore\\{PRODUCT}'
    AutoMaximizeWindow = False
    Information.ProductName = '{PRODUCT}'
{install_extra}  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
  end
{FILE_PHASE_MANAGERS}{extra}{files}end
"""


def control(window, name_or_class, index=0):
    """The index-th control of a class in a listed window."""
    found = [c for c in window.controls if c.cls == name_or_class]
    return found[index]


def bars(window):
    """The positions of the copy form's file bar and total bar."""
    file_bar, total_bar = [c.position[0] for c in window.controls
                           if c.cls == "msctls_progress32"]
    return file_bar, total_bar


def catching_up(wine, shows, seconds=5):
    """The copy form once Shows holds for its listing, or its last listing after Seconds: the
    form paints the latest status within half a second while the message loop runs."""
    end = time.monotonic() + seconds
    while True:
        copying = wine.window(*COPY_FORM)
        if shows(copying) or time.monotonic() > end:
            return copying
        time.sleep(0.1)


class Fixture(unittest.TestCase):
    @classmethod
    def prepare(cls, prefix):
        cls.wine = winetest.Wine()
        cls.registry = Registry(cls.wine)
        work = tempfile.TemporaryDirectory(prefix=prefix)
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        payload = os.path.join(cls.work, "payload")
        os.makedirs(payload)
        for name, data in PAYLOAD.items():
            with open(os.path.join(payload, name), "wb") as f:
                f.write(data)
        cls.dest = os.path.join(cls.wine.prefix, "drive_c", *DEST)

    @classmethod
    def build(cls, text):
        project = os.path.join(cls.work, "copy.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(text)
        dist = os.path.join(cls.work, "dist")
        built = cls.wine.run("bwproject", "build", project, dist, timeout=300)
        if built.rc != 0:
            raise winetest.WineError(f"building the distribution failed: {built}")
        return dist

    def setUp(self):
        # The prefix as this test found it afterwards: no folder, install record or uninstall
        # entry of the product.
        for key in (r"HKLM\SOFTWARE\Brackwen", UNINSTALL):
            self.registry.delete(key)
            self.addCleanup(self.registry.delete, key)
        shutil.rmtree(self.dest, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.dest, True)

    def click(self, selector, button):
        clicked = self.wine.robot("click", *selector, "--button", button)
        self.assertEqual(clicked.rc, 0, clicked)

    def assert_cancelled(self, run):
        """The run ended as the user's cancel and took back what it had done."""
        self.assertEqual(run.wait(120).rc, exit_code(USER_CANCEL))
        self.assertFalse(os.path.exists(self.dest), "the installation's folder is taken back")
        self.assertIsNone(self.registry.values(UNINSTALL))


class SpannedArchive(Fixture):
    """setup.exe and files.1 in one folder; the later disks come when asked for."""

    @classmethod
    def setUpClass(cls):
        cls.prepare("bw-e2e-copy-")
        dist = cls.build(project_text())
        # The archive spread over disks of DISK_SIZE bytes: files.1, files.2, files.3.
        disks = os.path.join(cls.work, "disks")
        spanned = cls.wine.run("bwarc", "span", winetest.Wine.winpath(os.path.join(dist, "files.1")),
                               winetest.Wine.winpath(disks), "--disk-size", DISK_SIZE)
        if spanned.rc != 0:
            raise winetest.WineError(f"spanning files.1 failed: {spanned}")
        cls.disks = {int(name.split(".")[1]): read(os.path.join(disks, name))
                     for name in os.listdir(disks)}
        if len(cls.disks) != 3:
            raise winetest.WineError(f"files.1 spans {len(cls.disks)} disks, not 3")
        # The first disk as the floppy transfer writes it: the plain loading program and
        # setup.1 beside the first disk file.
        cls.source = os.path.join(cls.work, "source")
        os.makedirs(cls.source)
        shutil.copy(cls.wine.exe("BrackwenLoadProgram"), os.path.join(cls.source, "setup.exe"))
        shutil.copy(os.path.join(dist, "setup.1"), cls.source)

    def setUp(self):
        super().setUp()
        for name in os.listdir(self.source):
            if name.startswith("files."):
                os.remove(os.path.join(self.source, name))
        self.insert(1)

    def insert(self, disk):
        with open(os.path.join(self.source, f"files.{disk}"), "wb") as f:
            f.write(self.disks[disk])

    def start(self):
        run = self.wine.start(os.path.join(self.source, "setup.exe"))
        self.addCleanup(run.kill)
        return run

    def test_the_copy_form_follows_the_disks_and_proceed_goes_on(self):
        run = self.start()
        seen = []
        for disk in (2, 3):
            with self.subTest(disk=disk):
                asking = self.wine.window(*DISK_FORM)
                texts = [c.text for c in asking.controls if c.cls == "Static"]
                self.assertIn(f"Please insert disk number {disk}", texts)
                self.assertEqual(control(asking, "Edit").text,
                                 winetest.Wine.winpath(self.source))
                self.assertTrue(control(asking, "Edit").visible)
                proceed = next(c for c in asking.controls if c.text == "Proceed")
                self.assertTrue(proceed.focused, "Proceed has the focus")
                # The copy form stands still while the disk is asked for: the big file has come
                # as far as the disks before this one hold.
                done = sum(len(self.disks[d]) for d in range(1, disk)) / len(BIG)
                copying = catching_up(self.wine,
                                      lambda w: abs(bars(w)[0] - 100 * done) <= 3)
                self.assertIn("Big.bin", [c.text for c in copying.controls])
                file_bar, total_bar = bars(copying)
                self.assertAlmostEqual(file_bar, 100 * done, delta=3)
                # The small file is the rest of the total.
                self.assertAlmostEqual(total_bar, 100 * done * len(BIG) / (len(BIG) + 7),
                                       delta=3)
                seen.append((file_bar, total_bar))
                if disk == 2:
                    self.shot = os.path.join(self.wine.build_dir, "copy-disk.png")
                    self.wine.robot("shot", *DISK_FORM, "--file", self.shot)
                    self.wine.robot("shot", *COPY_FORM, "--file",
                                    os.path.join(self.wine.build_dir, "copy-form.png"))
                self.insert(disk)
                self.click(DISK_FORM, "Proceed")
        self.assertLess(seen[0][0], seen[1][0], "the bars moved on with the next disk")
        self.assertLess(seen[0][1], seen[1][1])
        self.assertEqual(run.wait(120).rc, 0)
        self.assertEqual({n: read(os.path.join(self.dest, n)) for n in os.listdir(self.dest)},
                         PAYLOAD)
        self.assertEqual(self.wine.robot("gone", *COPY_FORM, "--timeout", "5").rc, 0)

    def test_cancel_at_the_disk_request_takes_the_installation_back(self):
        run = self.start()
        self.wine.window(*DISK_FORM)
        self.click(DISK_FORM, "Cancel")
        self.assert_cancelled(run)


class SlowServer(http.server.SimpleHTTPRequestHandler):
    """Sends files in blocks of 4 KiB, 50 a second: a slow line, on which a download takes
    seconds. The blocks are small so that the setup program, which answers the robot between
    two blocks, answers it soon."""

    def copyfile(self, source, outputfile):
        while block := source.read(4096):
            try:
                outputfile.write(block)
                outputfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                return  # the client stopped reading
            time.sleep(0.02)

    def log_message(self, *args):
        pass


class WebDownload(Fixture):
    """dtWeb: the engine's archive comes from an HTTP server on 127.0.0.1."""

    @classmethod
    def setUpClass(cls):
        cls.prepare("bw-e2e-copyweb-")
        cls.root = os.path.join(cls.work, "dist", "127.0.0.1")
        os.makedirs(cls.root)
        handler = functools.partial(SlowServer, directory=cls.root)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        cls.server.daemon_threads = True
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.addClassCleanup(cls.server.server_close)
        cls.addClassCleanup(cls.server.shutdown)
        port = cls.server.server_address[1]
        cls.dist = cls.build(project_text(
            install_extra="    NetLocation = Web\n    DistributeType = dtWeb\n",
            extra=f"""  object Web: TNetLocation
    LoginInformation.Hostname = '127.0.0.1'
    LoginInformation.Port = {port}
    LoginInformation.Directory = 'product'
  end
"""))

        # An author's setup program that asks before a Cancel quits, with the same project.
        cls.asking = os.path.join(cls.work, "asking.exe")
        stamped = cls.wine.run("bwproject", "stamp", os.path.join(cls.work, "copy.bwp"),
                               cls.wine.exe("asking_setup"), cls.asking)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the asking setup program failed: {stamped}")

    def downloading(self):
        """Waits until the copy form shows the archive coming."""
        copying = catching_up(self.wine, lambda w: "Install1.1" in [c.text for c in w.controls]
                              and bars(w)[0] > 0)
        self.assertIn("Install1.1", [c.text for c in copying.controls])
        self.assertGreater(bars(copying)[0], 0)

    def ask(self):
        """Starts the asking setup program, presses Cancel while the archive comes and answers
        the question it asks: the running program."""
        run = self.wine.start(self.asking, "-s" + winetest.Wine.winpath(self.dist))
        self.addCleanup(run.kill)
        self.downloading()
        self.click(COPY_FORM, "Cancel")
        question = self.wine.window(*QUESTION)
        self.assertIn("Do you want to quit the installation?",
                      [c.text for c in question.controls])
        return run

    def test_the_authors_question_answered_no_goes_on(self):
        run = self.ask()
        self.click(QUESTION, "No")
        self.assertEqual(run.wait(120).rc, 0)
        self.assertEqual({n: read(os.path.join(self.dest, n)) for n in os.listdir(self.dest)},
                         PAYLOAD)

    def test_the_authors_question_answered_yes_quits(self):
        run = self.ask()
        self.click(QUESTION, "Yes")
        self.assert_cancelled(run)

    def test_the_download_moves_the_file_bar_under_the_transfer_picture_and_cancel_stops_it(self):
        temp = self.wine.temp_dir()
        before = set(os.listdir(temp))
        run = self.wine.start(os.path.join(self.dist, "setup.exe"))
        self.addCleanup(run.kill)
        # The file bar read while the archive comes: it rises, the total bar stays.
        self.downloading()
        samples = []
        while len(samples) < 3:
            copying = self.wine.window(*COPY_FORM)
            self.assertIn("Install1.1", [c.text for c in copying.controls],
                          f"the archive was still coming after the readings {samples}")
            self.assertIn((37, 36), [c.rect[2:] for c in copying.controls
                                     if c.cls == "BwImage" and c.visible],
                          "the transfer picture shows")
            file_bar, total_bar = bars(copying)
            if 0 < file_bar < 100 and (not samples or file_bar > samples[-1][0]):
                samples.append((file_bar, total_bar))
        self.wine.robot("shot", *COPY_FORM, "--file",
                        os.path.join(self.wine.build_dir, "copy-download.png"))
        self.click(COPY_FORM, "Cancel")
        self.assert_cancelled(run)
        # (The loading program's folder and clean-up batch go by themselves after the end.)
        self.assertEqual([n for n in set(os.listdir(temp)) - before if ".1" in n], [],
                         "the part of the archive that came is deleted, and no copy of it kept")


if __name__ == "__main__":
    unittest.main()

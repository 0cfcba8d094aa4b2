#!/usr/bin/env python3
"""The installation run as a user meets it: a stamped setup program started with -s installs the
project's files from files.1, writes the uninstall log, removes its install record and ends; an
error keeps the record for the next run, which finds it again even from a moved copy; -c removes
the loading program's temporary copy; a file in use is completed by a real restart of Wine.

Restarting Wine and changing the Windows version touch the whole prefix, so those tests make a
prefix of their own under the build tree and leave the test run's prefix alone.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

TITLE = "Run Test Installation"
PRODUCT = "Run Test"
REG = r"C:\windows\syswow64\reg.exe"  # the 32-bit view, as the setup program sees it
RECORDS = r"HKLM\SOFTWARE\Brackwen\Install"
LOG = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
WINEBOOT = r"C:\windows\system32\wineboot.exe"
RUNONCE = r"HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce"
DEST = ("Program Files (x86)", "Quillmore", PRODUCT)


def exit_code(code):
    """A Windows exit code as the Linux side of Wine reports it: its low 8 bits."""
    return code & 0xFF


PAYLOAD = {"Readme.txt": b"the new text\r\n", "Data.bin": bytes(range(256)) * 300}
PROJECT = f"""object Form1: TForm1
  ApplicationTitle = '{TITLE}'
  Caption = 'Run Test'
  object Install1: TInstall
    DestDir = '\\Quillmore\\{PRODUCT}'
    AutoMaximizeWindow = False
    Information.ProductName = '{PRODUCT}'
  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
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
end
"""


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_until(condition, what, timeout=60):
    """Waits for a condition of the file system that another process brings about."""
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"{what} did not happen within {timeout} s")
        time.sleep(0.2)


class Registry:
    """The 32-bit registry view of one Wine prefix, through reg.exe."""

    def __init__(self, wine):
        self.wine = wine

    def values(self, key):
        """The values of key as {name: data}, or None when the key does not exist."""
        result = self.wine.run(REG, "query", key)
        if result.rc != 0:
            return None
        values = {}
        for line in result.out.splitlines():
            parts = line.strip().split("    ")
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def subkeys(self, key):
        result = self.wine.run(REG, "query", key)
        if result.rc != 0:
            return []
        prefix = key.upper().replace("HKLM\\", "HKEY_LOCAL_MACHINE\\", 1) + "\\"
        return [line[len(prefix):] for line in result.out.splitlines()
                if line.upper().startswith(prefix)]

    def delete(self, key):
        self.wine.run(REG, "delete", key, "/f")


class RunFixture:
    """The stamped setup program and a source directory with the project's files.1."""

    @classmethod
    def make_setup(cls, wine, work, text=PROJECT):
        project = os.path.join(work, "run.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(text)
        setup = os.path.join(work, "setup.exe")
        stamped = wine.run("bwproject", "stamp", project, wine.exe("bwsetup"), setup)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the test project failed: {stamped}")
        payload = os.path.join(work, "payload")
        os.makedirs(payload)
        source = os.path.join(work, "source")
        os.makedirs(source)
        archive = winetest.Wine.winpath(os.path.join(source, "files.1"))
        for file_id, (name, data) in enumerate(PAYLOAD.items()):
            with open(os.path.join(payload, name), "wb") as f:
                f.write(data)
            # Stored under the source path of the install file: its FileName alone.
            added = wine.run("bwarc", "add", archive, name, "--id", file_id,
                             *(["--append"] if file_id else []), cwd=payload)
            if added.rc != 0:
                raise winetest.WineError(f"making files.1 failed: {added}")
        return setup, source


class InstallRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.registry = Registry(cls.wine)
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-run-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        cls.setup, cls.source = RunFixture.make_setup(cls.wine, cls.work)
        cls.dest = os.path.join(cls.wine.prefix, "drive_c", *DEST)

    def setUp(self):
        self.registry.delete(r"HKLM\SOFTWARE\Brackwen")
        self.registry.delete(LOG)
        shutil.rmtree(self.dest, ignore_errors=True)

    def records(self):
        return {name: self.registry.values(RECORDS + "\\" + name)
                for name in self.registry.subkeys(RECORDS)}

    def test_installs_the_files_writes_the_log_and_removes_its_record(self):
        result = self.wine.run(self.setup, "-s" + winetest.Wine.winpath(self.source), timeout=60)
        self.assertEqual(result.rc, 0, result)
        for name, data in PAYLOAD.items():
            self.assertEqual(read(os.path.join(self.dest, name)), data, name)
        files = self.registry.values(LOG + "\\Files")
        dest = "C:\\" + "\\".join(DEST)
        self.assertEqual(files, {"Entries": "2", "File1": dest + "\\Readme.txt",
                                 "File2": dest + "\\Data.bin"})
        self.assertIsNone(self.registry.values(r"HKLM\SOFTWARE\Brackwen"),
                          "the record and the keys above it are removed")

    def test_an_error_keeps_the_record_and_a_moved_copy_finds_it_again(self):
        damaged = os.path.join(self.work, "damaged")
        os.makedirs(damaged, exist_ok=True)
        data = bytearray(read(os.path.join(self.source, "files.1")))
        data[len(data) // 2:len(data) // 2 + 64] = b"\xff" * 64  # inside the compressed data
        with open(os.path.join(damaged, "files.1"), "wb") as f:
            f.write(data)
        moved = os.path.join(self.work, "moved", "setup.exe")
        os.makedirs(os.path.dirname(moved), exist_ok=True)
        shutil.copy2(self.setup, moved)  # same size and time: the same setup program

        for setup in (self.setup, moved):
            with self.subTest(setup=setup):
                program = self.wine.start(setup, "-s" + winetest.Wine.winpath(damaged))
                self.addCleanup(program.kill)
                box = self.wine.window("--class", "#32770")
                self.assertEqual(box.title, TITLE)
                texts = [c.text for c in box.controls if c.cls == "Static" and c.text]
                self.assertEqual(len(texts), 1, box)
                self.assertTrue(texts[0].strip(), box)
                clicked = self.wine.robot("click", "--class", "#32770", "--button", "OK")
                self.assertEqual(clicked.rc, 0, clicked)
                self.assertEqual(program.wait(30).rc, exit_code(1603))
                records = self.records()
                self.assertEqual(list(records), ["Install0"], records)
                self.assertEqual(records["Install0"]["Path"], winetest.Wine.winpath(setup))
        # The file before the damaged one was installed, and taken back with the run.
        self.assertFalse(os.path.exists(os.path.join(self.dest, "Readme.txt")))
        self.assertIsNone(self.registry.values(LOG))

    def private_copy(self, name):
        """The setup program as the loading program leaves it: in a private folder of its own
        in the temporary folder."""
        private = os.path.join(self.wine.temp_dir(), name)
        os.makedirs(private)
        self.addCleanup(shutil.rmtree, private, ignore_errors=True)
        shutil.copy(self.setup, os.path.join(private, "setup.exe"))
        return private

    def test_the_cleanup_batch_removes_the_temporary_copy(self):
        private = self.private_copy("BWS00000001.tmp")
        result = self.wine.run(os.path.join(private, "setup.exe"),
                               "-s" + winetest.Wine.winpath(self.source), "-c", timeout=60)
        self.assertEqual(result.rc, 0, result)
        wait_until(lambda: not os.path.exists(private), "removing the private directory")
        self.assertEqual(read(os.path.join(self.dest, "Readme.txt")), PAYLOAD["Readme.txt"])

    def test_a_failed_install_removes_the_temporary_copy_too(self):
        private = self.private_copy("BWS00000002.tmp")
        program = self.wine.start(os.path.join(private, "setup.exe"), "-sC:\\nowhere", "-c")
        self.addCleanup(program.kill)
        self.wine.window("--class", "#32770")
        clicked = self.wine.robot("click", "--class", "#32770", "--button", "OK")
        self.assertEqual(clicked.rc, 0, clicked)
        self.assertEqual(program.wait(30).rc, exit_code(1603))
        wait_until(lambda: not os.path.exists(private), "removing the private directory")

    def test_c_outside_a_private_folder_removes_nothing(self):
        # Started by hand from the user's own folder, or from a temporary folder of another name.
        own = os.path.join(self.work, "own folder")
        for folder in (own, os.path.join(self.wine.temp_dir(), "BWSNOTMINE.tmp")):
            with self.subTest(folder=folder):
                os.makedirs(folder)
                self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
                kept = os.path.join(folder, "notes.txt")
                with open(kept, "w") as f:
                    f.write("mine")
                shutil.copy(self.setup, os.path.join(folder, "setup.exe"))
                result = self.wine.run(os.path.join(folder, "setup.exe"),
                                       "-s" + winetest.Wine.winpath(self.source), "-c",
                                       timeout=60)
                self.assertEqual(result.rc, 0, result)
                time.sleep(3)  # the batch, had one been started, waits a second per try
                self.assertTrue(os.path.isfile(kept))
                self.assertTrue(os.path.isfile(os.path.join(folder, "setup.exe")))


class Restart(unittest.TestCase):
    """A file in use, a real restart of Wine and the resumption with -r, in a prefix of its own."""

    @classmethod
    def setUpClass(cls):
        build = os.environ["BW_BUILD_DIR"]
        cls.prefix = os.path.join(build, "install-run-prefix")
        shutil.rmtree(cls.prefix, ignore_errors=True)
        cls.wine = winetest.Wine(dict(os.environ, WINEPREFIX=cls.prefix))
        cls.addClassCleanup(cls.stop_server)
        booted = cls.wine.run(WINEBOOT, "-i", timeout=300)
        if booted.rc != 0:
            raise winetest.WineError(f"wineboot -i failed: {booted}")
        # One server for the test's programs, as in the test run's prefix.
        cls.server = subprocess.Popen(["wineserver", "-p"], env=cls.wine.env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        cls.registry = Registry(cls.wine)
        # ExitWindowsEx under Wine restarts the session at once (it runs the RunOnce commands):
        # the setup program runs as on Windows NT 3.51, where no restart is tried, and the test
        # restarts Wine itself once the file is no longer in use.
        set_version = cls.wine.run(REG, "add", r"HKCU\Software\Wine\AppDefaults\setup.exe",
                                   "/v", "Version", "/d", "nt351", "/f")
        if set_version.rc != 0:
            raise winetest.WineError(f"setting the Windows version failed: {set_version}")
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-restart-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        cls.setup, cls.source = RunFixture.make_setup(cls.wine, cls.work)
        cls.dest = os.path.join(cls.prefix, "drive_c", *DEST)

    @classmethod
    def stop_server(cls):
        subprocess.run(["wineserver", "-k"], env=cls.wine.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if getattr(cls, "server", None):
            cls.server.wait(60)
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_a_file_in_use_is_completed_after_the_restart(self):
        os.makedirs(self.dest, exist_ok=True)
        readme = os.path.join(self.dest, "Readme.txt")
        with open(readme, "wb") as f:
            f.write(b"the old text")
        ready = os.path.join(self.work, "ready")
        source = winetest.Wine.winpath(self.source)
        with self.wine.start(self.wine.exe("un_holder"), "C:\\" + "\\".join(DEST) + "\\Readme.txt",
                             winetest.Wine.winpath(ready)) as holder:
            wait_until(lambda: os.path.exists(ready), "holding Readme.txt")
            # Windows NT 3.51 is never restarted by the program: the user is told to.
            program = self.wine.start(self.setup, "-s" + source)
            self.addCleanup(program.kill)
            box = self.wine.window("--class", "#32770")
            self.assertEqual([c.text for c in box.controls if c.cls == "Static" and c.text],
                             ["Could not reboot windows. Please manually reboot windows."])
            clicked = self.wine.robot("click", "--class", "#32770", "--button", "OK")
            self.assertEqual(clicked.rc, 0, clicked)
            self.assertEqual(program.wait(30).rc, exit_code(3010))
            runonce = self.registry.values(RUNONCE)
            self.assertEqual(runonce.get("BrackwenUnfinished"),
                             f'"{winetest.Wine.winpath(self.setup)}" -r "-s{source}"', runonce)
            record = RECORDS + "\\Install0"
            self.assertEqual(self.registry.values(record + "\\Unfinished"), {"Readme": "0"})
            holder.kill()
        self.assertEqual(read(readme), b"the old text")

        restarted = self.wine.run(WINEBOOT, "-r", timeout=180)
        self.assertEqual(restarted.rc, 0, restarted)
        self.assertEqual(read(readme), PAYLOAD["Readme.txt"])
        self.assertNotIn("BrackwenUnfinished", self.registry.values(RUNONCE) or {})
        self.assertIsNone(self.registry.values(r"HKLM\SOFTWARE\Brackwen"),
                          "the resumption completed and removed the record")

    def test_the_windows_95_family_removes_the_directory_with_deltree(self):
        # The unit test of the batch, run as a Windows 95 program.
        tests = os.path.join(self.prefix, "drive_c", "install_tests95.exe")
        shutil.copy(self.wine.exe("install_tests"), tests)
        set_version = self.wine.run(REG, "add", r"HKCU\Software\Wine\AppDefaults\install_tests95.exe",
                                    "/v", "Version", "/d", "win95", "/f")
        self.assertEqual(set_version.rc, 0, set_version)
        result = self.wine.run("C:\\install_tests95.exe",
                               "--gtest_filter=InstallRecordTest.TheCleanupBatch*", timeout=120)
        self.assertEqual(result.rc, 0, result)
        self.assertIn("[  PASSED  ] 2 tests", result.out)


if __name__ == "__main__":
    unittest.main()

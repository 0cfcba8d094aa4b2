"""A file in use is replaced at the next start of Windows: the install file extracts it under an
alternate name and records the move; a real restart of Wine (wineboot -r) then puts it in place.
On the Windows 95 family the move goes into WININIT.INI instead.

Restarting Wine and changing the Windows version touch the whole prefix, so the test makes a
prefix of its own under the build tree and leaves the test run's prefix alone.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["BW_BUILD_DIR"]
HELPER = os.path.join(BUILD, "tests", "components", "files_replace.exe")
PREFIX = os.path.join(BUILD, "files-restart-prefix")


def wine(*args, timeout=180):
    """Runs Wine in the test's prefix; output through files (Wine's helpers inherit handles)."""
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all")
    with tempfile.TemporaryFile() as out:
        rc = subprocess.run(["timeout", "--kill-after=10", str(timeout), "wine", *args],
                            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                            env=env).returncode
        out.seek(0)
        return rc, out.read().decode("utf-8", "replace").replace("\r\n", "\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class FileRestartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PREFIX, ignore_errors=True)
        rc, out = wine("wineboot", "-i")
        if rc != 0:
            raise RuntimeError("wineboot -i failed:\n" + out)
        cls.drive = os.path.join(PREFIX, "drive_c")

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(PREFIX, ignore_errors=True)

    def test_file_in_use_moves_into_place_at_the_restart(self):
        rc, out = wine(HELPER, "C:\\restart")
        self.assertEqual(0, rc, out)
        self.assertIn("InUse=1 Replacement=Readme.2 Reboot=1", out)
        # What the run recorded names where the file stands after the restart, not the name it
        # waits under: the uninstaller removes it, and the shared count sits on a real file.
        self.assertIn("Logged=C:\\restart\\dest\\Readme.txt\n", out)
        self.assertIn("Shared=1\n", out)
        self.assertIn("Help=C:\\restart\\dest\n", out)
        dest = os.path.join(self.drive, "restart", "dest")
        self.assertEqual(b"the old text", read(os.path.join(dest, "Readme.txt")))
        self.assertEqual(b"the new text", read(os.path.join(dest, "Readme.2")))

        rc, out = wine("wineboot", "-r")
        self.assertEqual(0, rc, out)
        self.assertEqual(b"the new text", read(os.path.join(dest, "Readme.txt")))
        self.assertFalse(os.path.exists(os.path.join(dest, "Readme.2")))
        self.assertEqual(b"someone else's", read(os.path.join(dest, "Readme.1")))

    def test_windows_95_records_the_move_in_wininit(self):
        program = os.path.join(self.drive, "files_replace95.exe")
        shutil.copy(HELPER, program)
        rc, out = wine("reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\files_replace95.exe",
                       "/v", "Version", "/d", "win95", "/f")
        self.assertEqual(0, rc, out)
        rc, out = wine("C:\\files_replace95.exe", "C:\\win95")
        self.assertEqual(0, rc, out)
        self.assertIn("InUse=1 Replacement=Readme.2 Reboot=1", out)
        windows = os.path.join(self.drive, "windows")
        ini = next(os.path.join(windows, n) for n in os.listdir(windows)
                   if n.lower() == "wininit.ini")
        lines = read(ini).decode("latin-1").replace("\r\n", "\n").split("\n")
        self.assertIn("[Rename]", lines)
        entry = [line for line in lines[lines.index("[Rename]") + 1:] if "=" in line]
        self.assertEqual(1, len(entry), lines)
        old, new = entry[0].split("=")
        self.assertEqual("c:\\win95\\dest\\readme.txt", old.lower())
        self.assertEqual("c:\\win95\\dest\\readme.2", new.lower())


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The uninstaller as a user meets it: started with the product name, it asks, removes what the
product's uninstall log lists (ActiveX servers unregistered first, shared DLLs by their count,
registry values and the keys they leave empty, the folders left empty) and then itself; "No"
changes nothing; a product without a log is named in the message; the quiet form leaves a file in
use to the restart. The tests write the log as the installation would, with the 32-bit reg.exe
(the uninstaller is a 32-bit program and sees the 32-bit registry view)."""

import glob
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

MESSAGE_BOX = ("--class", "#32770")
REG = r"C:\windows\syswow64\reg.exe"
UNINSTALL = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SHARED_DLLS = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\SharedDLLs"
MARKERS = r"HKEY_CURRENT_USER\Software\BrackwenUninstallTest"
SESSION = r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager"
EXIT_REMOVED, EXIT_USAGE, EXIT_DECLINED, EXIT_RESTART = 0, 2, 3, 3010


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Uninstaller(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.drive_c = os.path.join(cls.wine.prefix, "drive_c")
        cls.root = tempfile.mkdtemp(prefix="bw-e2e-uninstall-", dir=cls.drive_c)
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.work = tempfile.mkdtemp(prefix="bw-e2e-uninstall-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.reg("delete", MARKERS, "/f")

    # --- registry, through the 32-bit reg.exe

    @classmethod
    def reg(cls, *args):
        return cls.wine.run(REG, *args, timeout=60)

    def import_reg(self, sections):
        """Imports Sections: (key, [(name, data)]) with data a string or an int (DWORD)."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        for key, values in sections:
            lines.append(f"[{key}]")
            for name, data in values:
                value = f"dword:{data:08x}" if isinstance(data, int) else reg_string(data)
                lines.append(f"{reg_string(name)}={value}")
            lines.append("")
        file = os.path.join(self.work, "import.reg")
        with open(file, "w", encoding="utf-16") as f:
            f.write("\r\n".join(lines) + "\r\n")
        result = self.reg("import", winetest.Wine.winpath(file))
        self.assertEqual(result.rc, 0, result)

    def exported(self, key):
        """The key as reg.exe exports it (text), or None when it does not exist."""
        file = os.path.join(self.work, "export.reg")
        if os.path.exists(file):
            os.remove(file)
        if self.reg("export", key, winetest.Wine.winpath(file), "/y").rc != 0:
            return None
        with open(file, encoding="utf-16") as f:
            return f.read()

    def value_names(self, key):
        text = self.exported(key)
        self.assertIsNotNone(text, key)
        section = text.split(f"[{key}]", 1)[1].split("\n[", 1)[0]
        return {line.split("=", 1)[0].strip('"') for line in section.splitlines() if "=" in line}

    # --- a product as an installation leaves it

    def cpath(self, *parts):
        """The Linux path and the Windows path of a file under the test's folder on C:."""
        linux = os.path.join(self.root, *parts)
        return linux, "C:" + linux[len(self.drive_c):].replace("/", "\\")

    def make_file(self, *parts, source=None):
        linux, win = self.cpath(*parts)
        os.makedirs(os.path.dirname(linux), exist_ok=True)
        if source:
            shutil.copy(source, linux)
        else:
            with open(linux, "w") as f:
                f.write(win)
        return linux, win

    def install(self, product, folder, files=(), activex=(), keys=(), files1=()):
        """Copies uninstall.exe into Folder and writes the product's uninstall log: Files and
        Files1 (Windows paths), ActiveX ((path, is_exe)), RegistryKeys ((root, key, idents))."""
        exe_linux, exe = self.make_file(folder, "uninstall.exe", source=self.wine.exe("uninstall"))
        log = f"{UNINSTALL}\\{product}"
        sections = [(log, [("DisplayName", product), ("UninstallString", f"{exe} {product}")])]
        for name, listed in (("Files", files), ("Files1", files1)):
            if listed:
                sections.append((f"{log}\\{name}", [("Entries", str(len(listed)))] +
                                 [(f"File{k}", path) for k, path in enumerate(listed, 1)]))
        if activex:
            sections.append((f"{log}\\ActiveX", [("Entries", str(len(activex)))] + [
                (f"File{k}", f"{path};{int(exe_server)}")
                for k, (path, exe_server) in enumerate(activex, 1)]))
        if keys:
            sections.append((f"{log}\\RegistryKeys", [("Entries", str(len(keys)))]))
            for k, (root, key, idents) in enumerate(keys, 1):
                sections.append((f"{log}\\RegistryKeys\\RegistryKey{k}",
                                 [("Key", key), ("Root", root)]))
                sections.append((f"{log}\\RegistryKeys\\RegistryKey{k}\\Entries",
                                 [(ident, "x") for ident in idents]))
        self.import_reg(sections)
        return exe_linux, exe

    def wait_gone(self, path):
        """Waits for the uninstaller's clean-up, which runs after it has ended."""
        for _ in range(300):
            if not os.path.exists(path):
                return
            time.sleep(0.1)
        self.fail(f"{path} is still there")

    def answer(self, text_part, button):
        """Finds the message box, checks that it says Text_part, and clicks Button."""
        box = self.wine.window(*MESSAGE_BOX)
        texts = " ".join(c.text for c in box.controls)
        self.assertIn(text_part, texts)
        clicked = self.wine.robot("click", *MESSAGE_BOX, "--button", button)
        self.assertEqual(clicked.rc, 0, clicked)

    # --- the tests

    def test_removes_what_the_log_lists_and_keeps_the_rest(self):
        product = "Café Jürgen"
        folder = "CaféJürgen"
        _, app = self.make_file(folder, "app.exe")
        _, data = self.make_file(folder, "data", "deeper", "data.txt")
        _, link = self.make_file("Menu", product, "Café.lnk")
        _, shared_kept = self.make_file("Shared Café", "shared.dll")
        _, shared_last = self.make_file("Shared Café", "last.dll")
        user_file, _ = self.make_file("Shared Café", "user.txt")
        _, dll_server = self.make_file(folder, "server.dll", source=self.fixture("un_comserver.dll"))
        _, exe_server = self.make_file(folder, "server.exe", source=self.wine.exe("un_exeserver"))
        company = r"Software\Café Co"
        exe_linux, _ = self.install(
            product, folder, files=[app, link, shared_kept, shared_last], files1=[data],
            activex=[(dll_server, False), (exe_server, True)],
            keys=[(4, f"\\{company}\\{product}", ["Path", "Version"]),
                  (4, f"\\{company}\\Kept", ["Path"]),
                  (2, r"\Software\BrackwenUnTest\Empty\Leaf", ["Value"])])
        self.import_reg([
            (f"HKEY_LOCAL_MACHINE\\{company}\\{product}", [("Path", "x"), ("Version", "1")]),
            (f"HKEY_LOCAL_MACHINE\\{company}\\Kept", [("Path", "x"), ("NotOurs", "y")]),
            (r"HKEY_CURRENT_USER\Software\BrackwenUnTest\Empty\Leaf", [("Value", "x")]),
            (SHARED_DLLS, [(shared_kept, 2), (shared_last, 1)])])

        with self.wine.start(exe_linux, *product.split()) as uninstaller:
            self.answer(f"remove {product}", "Yes")
            self.answer(f"{product} was removed", "OK")
            result = uninstaller.wait(60)
        self.assertEqual(result.rc, EXIT_REMOVED, result)

        # Servers unregistered, listed files gone, the shared DLL still used elsewhere kept.
        self.assertEqual({"DllUnregistered", "ExeUnregistered"}, self.value_names(MARKERS))
        for path in (app, link, shared_last, data, dll_server, exe_server):
            self.assertFalse(os.path.exists(self.linux(path)), path)
        self.assertTrue(os.path.exists(self.linux(shared_kept)))
        self.assertTrue(os.path.exists(user_file))
        counts = self.exported(SHARED_DLLS)
        self.assertIn(reg_string(shared_kept) + "=dword:00000001", counts)
        self.assertNotIn(reg_string(shared_last), counts)
        # Registry: our values and emptied keys gone, up to the well-known "Software".
        self.assertIsNone(self.exported(f"HKEY_LOCAL_MACHINE\\{company}\\{product}"))
        self.assertEqual({"NotOurs"}, self.value_names(f"HKEY_LOCAL_MACHINE\\{company}\\Kept"))
        self.assertIsNone(self.exported(r"HKEY_CURRENT_USER\Software\BrackwenUnTest"))
        self.assertIsNotNone(self.exported(r"HKEY_CURRENT_USER\Software"))
        self.assertIsNone(self.exported(f"{UNINSTALL}\\{product}"))
        # Emptied folders gone, the one with the user's file kept; then the uninstaller itself.
        self.assertFalse(os.path.exists(self.cpath(folder, "data")[0]))
        self.assertFalse(os.path.exists(self.cpath("Menu", product)[0]))
        self.assertTrue(os.path.exists(self.cpath("Menu")[0]))
        self.wait_gone(exe_linux)
        self.wait_gone(self.cpath(folder)[0])
        # The temporary copy that removed it is deleted when it ends.
        for copy in glob.glob(os.path.join(self.drive_c, "users", "*", "Temp", "bwun*.exe")):
            self.wait_gone(copy)
        self.reg("delete", MARKERS, "/f")

    def test_no_changes_nothing(self):
        product = "Café Declined"
        _, app = self.make_file("Declined", "app.exe")
        exe_linux, _ = self.install(product, "Declined", files=[app])
        with self.wine.start(exe_linux, product) as uninstaller:
            self.answer(product, "No")
            result = uninstaller.wait(60)
        self.assertEqual(result.rc, EXIT_DECLINED, result)
        self.assertTrue(os.path.exists(self.linux(app)))
        self.assertTrue(os.path.exists(exe_linux))
        self.assertIn('"File1"', self.exported(f"{UNINSTALL}\\{product}\\Files"))

    def test_wrong_usage(self):
        # (arguments, text the message names); the quiet form ends without a window.
        for args, text in ((["Nobody's Café"], "Nobody's Café"),
                           ([], "name of the product")):
            with self.subTest(args=args), self.wine.start("uninstall", *args) as uninstaller:
                self.answer(text, "OK")
                self.assertEqual(uninstaller.wait(60).rc, EXIT_USAGE)
        self.assertEqual(self.wine.run("uninstall", "/S", "Nobody's Café").rc, EXIT_USAGE)

    def test_quiet_leaves_a_file_in_use_to_the_restart(self):
        product = r"Acme\Tool Café"  # a backslash makes nested keys
        _, held = self.make_file("AcmeTool", "held.dll")
        _, app = self.make_file("AcmeTool", "app.exe")
        exe_linux, _ = self.install(product, "AcmeTool", files=[held, app])
        ready = os.path.join(self.work, "ready")
        with self.wine.start("un_holder", held, winetest.Wine.winpath(ready)) as holder:
            for _ in range(300):
                if os.path.exists(ready):
                    break
                time.sleep(0.1)
            result = self.wine.run(exe_linux, *product.split(), "/S", timeout=60)
            # Linux sees the low 8 bits of a Windows exit code.
            self.assertEqual(result.rc, EXIT_RESTART & 0xFF, result)
            self.assertFalse(os.path.exists(self.linux(app)))
            self.assertIn(held.lower(), self.pending_deletions())
            holder.kill()
        self.assertIsNone(self.exported(f"{UNINSTALL}\\Acme"))
        self.wait_gone(exe_linux)

    def test_entries_that_cannot_safely_name_a_file_are_left_alone(self):
        product = "Hostile Log"
        victim_linux, victim = self.make_file("Hostile", "sub", "victim.txt")
        # Relative entries would reach this one from the uninstaller's folder.
        near_linux, _ = self.make_file("Hostile", "victim.txt")
        folder = victim.rsplit("\\", 2)[0]
        refused = [
            r"C:\windows\system32",                           # Windows' own folder
            r"C:\windows",
            folder + "\\sub",                                  # a folder listed as a file
            folder + "\\sub\\..\\sub\\victim.txt",             # ".." segments
            folder + "\\.\\sub\\victim.txt",                   # "." segments
            folder + "\\sub\\\\victim.txt",                    # an empty segment
            folder + "\\sub\\vict*.txt",                       # wildcards
            folder + "\\sub\\victim.tx?",
            "victim.txt",                                       # relative paths
            r"sub\victim.txt",
            r"\sub\victim.txt",
            "C:victim.txt",
            folder.replace("\\", "/") + "/sub/victim.txt",      # not normalised
            "\\\\?\\" + victim,                                 # device paths
            "\\\\.\\" + victim,
        ]
        pending_before = self.exported(SESSION)
        exe_linux, _ = self.install(product, "Hostile", files=refused)
        result = self.wine.run(exe_linux, "/S", product, timeout=60,
                               cwd=os.path.dirname(exe_linux))
        self.assertEqual(result.rc, EXIT_REMOVED, result)
        self.assertTrue(os.path.exists(victim_linux))
        self.assertTrue(os.path.exists(near_linux))
        self.assertEqual(self.exported(SESSION), pending_before, "nothing scheduled at the restart")
        self.assertIsNone(self.exported(f"{UNINSTALL}\\{product}"))
        self.wait_gone(exe_linux)

    # --- helpers of the checks

    def linux(self, win):
        return os.path.join(self.drive_c, *win[3:].split("\\"))

    def fixture(self, name):
        return os.path.join(os.path.dirname(self.wine.exe("un_exeserver")), name)

    def pending_deletions(self):
        """The paths of PendingFileRenameOperations, lower case."""
        text = self.exported(SESSION) or ""
        start = text.find('"PendingFileRenameOperations"=hex(7):')
        self.assertGreaterEqual(start, 0, "no PendingFileRenameOperations")
        data = []
        for line in text[start:].split("=", 1)[1][len("hex(7):"):].splitlines():
            data.append(line.strip().rstrip("\\"))
            if not line.rstrip().endswith("\\"):
                break
        raw = bytes(int(b, 16) for b in ",".join(data).split(",") if b)
        return [p.lower().replace("\\??\\", "") for p in raw.decode("utf-16-le").split("\0")]


if __name__ == "__main__":
    unittest.main(verbosity=2)

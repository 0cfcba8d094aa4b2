#!/usr/bin/env python3
"""The demo end to end, as scripts/demo.sh runs it: the author's one build command, the user's
installation through setup.exe, the state it leaves, the removal from the list of installed
programs and the state after it."""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo  # noqa: E402
import winetest  # noqa: E402

FOLDER = demo.FOLDER
SAMPLES = {"Samples\\welcome.txt", "Samples\\shopping.txt", "Samples\\ideas.txt"}


class Demo(unittest.TestCase):
    def setUp(self):
        self.wine = winetest.Wine()
        work = tempfile.mkdtemp(prefix="bw-e2e-demo-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        self.demo = demo.Demo(self.wine, os.path.join(work, "screenshots"))
        self.project = os.path.join(self.wine.build_dir, "examples", "demo", "demo.bwp")
        self.out = os.path.join(work, "distribution")

    def test_builds_installs_and_removes_the_demo(self):
        before = self.demo.state()
        self.assertIsNone(before["uninstall"], "the demo is not installed before the test")

        result, setup = self.demo.build(self.project, self.out)
        self.assertTrue(os.path.isfile(setup), result)

        result, window = self.demo.install(setup)
        self.assertEqual(result.rc, 0, result)
        # The program run after the installation found its DLL and the samples.
        status = [c.text for c in window.controls if c.cls == "Static"]
        self.assertEqual(status, ["ideas.txt: 3 lines, 17 words"], window)

        state = self.demo.state()
        self.assertEqual(state["folder"], FOLDER)
        payload = os.path.join(self.wine.build_dir, "examples", "demo", "payload")
        self.assertEqual(set(state["files"]), {"notes.exe", "notesfmt.dll", "notes.htm",
                                               "uninstall.exe"} | SAMPLES)
        for name in ("notes.exe", "notesfmt.dll", "uninstall.exe"):
            self.assertEqual(state["files"][name], os.path.getsize(os.path.join(payload, name)))

        self.assertEqual(state["settings"], {
            "InstallDir": ("REG_SZ", FOLDER),
            "Program": ("REG_SZ", FOLDER + "\\notes.exe"),
            "Samples": ("REG_SZ", FOLDER + "\\Samples"),
            "FontSize": ("REG_DWORD", "0xa"),
            "WordWrap": ("REG_DWORD", "0x1")})

        # The start-menu folder the user named on its page holds the shortcuts.
        self.assertTrue(state["menu"].endswith("\\" + demo.MENU_FOLDER), state["menu"])
        self.assertFalse(os.path.exists(self.demo.linux(
            self.demo.programs_folder() + "\\" + demo.PRODUCT)))
        links = state["shortcuts"]
        self.assertEqual(set(links), {"Quillmore Notes.lnk", "Quillmore Notes Help.lnk",
                                      "Quillmore on the Web.url",
                                      "Uninstall Quillmore Notes.lnk"})
        self.assertEqual(links["Quillmore Notes.lnk"]["target"], FOLDER + "\\notes.exe")
        self.assertEqual(links["Quillmore Notes Help.lnk"]["target"], FOLDER + "\\notes.htm")
        self.assertEqual(links["Uninstall Quillmore Notes.lnk"]["target"],
                         FOLDER + "\\uninstall.exe")
        self.assertEqual(links["Uninstall Quillmore Notes.lnk"]["arguments"], demo.PRODUCT)
        self.assertIn("URL=https://www.example.com/quillmore/notes/",
                      links["Quillmore on the Web.url"]["ini"])

        entry = state["uninstall"]
        self.assertEqual(entry["DisplayName"], ("REG_SZ", demo.PRODUCT))
        self.assertEqual(entry["UninstallString"],
                         ("REG_SZ", '"' + FOLDER + '\\uninstall.exe" ' + demo.PRODUCT))
        self.assertEqual(entry["QuietUninstallString"],
                         ("REG_SZ", '"' + FOLDER + '\\uninstall.exe" /S ' + demo.PRODUCT))
        self.assertEqual(entry["DisplayVersion"], ("REG_SZ", "1.0"))
        self.assertEqual(entry["Publisher"], ("REG_SZ", "Quillmore"))
        self.assertEqual(entry["InstallLocation"], ("REG_SZ", FOLDER))
        # Every file and shortcut but the uninstaller is in the log, and the settings key.
        self.assertEqual(state["log"]["Files"]["Entries"], ("REG_SZ", "10"))
        self.assertEqual(state["log"]["RegistryKeys\\RegistryKey1"]["Key"][1],
                         r"\SOFTWARE\Quillmore\Quillmore Notes\1.0")
        self.assertIsNone(state["records"], "the install record is removed after the run")

        question, message = self.demo.uninstall()
        self.assertIn(demo.PRODUCT, question)
        self.assertIn(f"{demo.PRODUCT} was removed", message)
        self.assertTrue(self.demo.wait_gone(self.demo.linux(FOLDER)), "the program folder")

        after = self.demo.state()
        self.assertIsNone(after["files"])
        self.assertIsNone(after["settings"])
        self.assertIsNone(after["shortcuts"])
        self.assertIsNone(after["uninstall"])
        self.assertFalse(after["company key"], r"HKLM\SOFTWARE\Quillmore, emptied")


    def test_samples_unticked_are_not_installed(self):
        result, setup = self.demo.build(self.project, self.out)
        self.assertTrue(os.path.isfile(setup), result)

        def untick_samples(window):
            # Program files is open: its samples group is the third row, its box the third.
            (tree,) = [c for c in window.controls if c.cls == "SysTreeView32" and c.visible]
            for _ in range(30):
                window = self.wine.window("--title", demo.COMPONENTS)
                boxes = sorted(((i, c) for i, c in enumerate(window.controls)
                                if c.cls == "Button" and c.visible and not c.text
                                and c.rect[0] < tree.rect[0]), key=lambda ic: ic[1].rect[1])
                if len(boxes) >= 3:
                    break
            self.assertEqual([c.checked for _, c in boxes[:3]], [1, 1, 1])
            clicked = self.wine.robot("click", "--title", demo.COMPONENTS,
                                      "--control", str(boxes[2][0]))
            self.assertEqual(clicked.rc, 0, clicked)

        result, _ = self.demo.install(setup, {demo.COMPONENTS: untick_samples})
        self.assertEqual(result.rc, 0, result)
        state = self.demo.state()
        self.assertEqual(set(state["files"]), {"notes.exe", "notesfmt.dll", "notes.htm",
                                               "uninstall.exe"})
        self.assertFalse(os.path.exists(self.demo.linux(FOLDER + "\\Samples")))
        removed = self.wine.run(FOLDER + "\\uninstall.exe", "/S", demo.PRODUCT, timeout=120)
        self.assertEqual(removed.rc, 0, removed)
        self.demo.wait_gone(self.demo.linux(FOLDER))
        self.assertIsNone(self.demo.state()["uninstall"])

    def test_quiet_installs_and_removes_the_demo_without_a_window(self):
        result, setup = self.demo.build(self.project, self.out)
        self.assertTrue(os.path.isfile(setup), result)
        log = os.path.join(os.path.dirname(self.out), "install.log")
        with self.wine.start(setup, "-q", "-l" + winetest.Wine.winpath(log)) as program:
            # Neither the loading program nor the setup program nor the wizard shows a window.
            seen = self.wine.robot("wait", "--title-contains", "Quillmore", "--timeout", "10")
            self.assertEqual(seen.rc, 1, seen)
            self.assertEqual(program.wait(180).rc, 0)
        state = self.demo.state()
        self.assertEqual(set(state["files"]), {"notes.exe", "notesfmt.dll", "notes.htm",
                                               "uninstall.exe"} | SAMPLES)
        with open(log, encoding="utf-8") as f:
            text = f.read()
        for name in state["files"]:
            self.assertIn(f" as {FOLDER}\\{name}", text)
        self.assertIn("Installation completed (exit code 0)", text)

        removed = self.wine.run(FOLDER + "\\uninstall.exe", "/S", demo.PRODUCT, timeout=120)
        self.assertEqual(removed.rc, 0, removed)
        self.demo.wait_gone(self.demo.linux(FOLDER))
        self.assertIsNone(self.demo.state()["uninstall"])


if __name__ == "__main__":
    unittest.main()

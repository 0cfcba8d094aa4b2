#!/usr/bin/env python3
"""The component and start-menu folder pages as a user meets them, driven by the robot: the
check-box and size columns in step with the tree's rows after keys, expanding and collapsing; the
sizes and the drive list with its shortage mark; the choices the groups allow; typed destinations;
the pages passed over by install type and without a main link group; and the folder the user
picks becoming the shortcuts' folder."""

import math
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo  # noqa: E402
import winetest  # noqa: E402
from test_install_run import PAYLOAD, REG, RunFixture  # noqa: E402
from test_wizard import MANAGERS  # noqa: E402

COMPONENTS = "Select components to install"
START_MENU = "Select folder in start menu"
PRODUCT = "Selection Test"
UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
PARTS = 12  # enough groups for the tree to scroll
OLD_WINDOWS_EXE = "oldwinsetup.exe"  # run as on Windows NT 3.51


def group(name, container, extra="", dest="    DestDirType = psContainerDestDir\n"):
    return (f"  object {name.replace(' ', '')}: TInstallFileGroup\n    Container = {container}\n"
            f"    GroupName = '{name}'\n    ArchiveFileType = psContainerArchiveFile\n"
            f"{dest}{extra}  end\n")


def project(install_types="", main_link=False):
    """The test's project: Readme.txt in the group Program, Data.bin in Program's inner group
    Extras; a group the user may neither choose nor move; groups bound for a drive that does not
    exist and for drive Z:; and numbered parts, every odd one excluded."""
    text = f"""object Form1: TForm1
  ApplicationTitle = '{PRODUCT} Installation'
  Caption = '{PRODUCT}'
  object Install1: TInstall
    DestDir = '\\Quillmore\\{PRODUCT}'
    AutoMaximizeWindow = False
    Information.ProductName = '{PRODUCT}'
{install_types}  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
  end
  object psObjectLink: TpsObjectLink
  end
  object psProgramMenu: TpsProgramMenu
  end
"""
    text += group("Program", "Install1")
    text += group("Extras", "Program")
    text += group("Fixed", "Install1", "    AllowChoice = False\n    AllowChangeDir = False\n")
    text += group("Elsewhere", "Install1", dest="    DestDir = 'Q:\\Elsewhere'\n")
    text += group("Linux", "Install1", dest="    DestDir = 'Z:\\bwselection'\n")
    for n in range(1, PARTS + 1):
        text += group(f"Part {n:02d}", "Install1", "    Include = False\n" if n % 2 else "")
    for file_id, (name, container) in enumerate((("Readme.txt", "Program"),
                                                 ("Data.bin", "Extras"))):
        text += f"""  object File{file_id}: TInstallFile
    Container = {container}
    FileName = '{name}'
    DestName = '{name}'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = {file_id}
  end
"""
    if main_link:
        text += f"""  object MainGroup: TMainLinkGroup
    Container = Install1
    DestDir = '\\Quillmore\\{PRODUCT}'
  end
  object ReadmeLink: TInstallMainLink
    Container = MainGroup
    DestDirType = psContainerDestDir
    LinkName = 'Readme.lnk'
    Method = mtShellLinkInterface
    ObjectLink = File0
    ObjectLocationType = psObjectLink
  end
"""
    return text + MANAGERS


SIZE = len(PAYLOAD["Readme.txt"]) + len(PAYLOAD["Data.bin"])


def bytes_text(n):
    return f"{n:,} Bytes"


# The rows the tree shows when the page opens: (name, checked, size text).
ROWS = ([("Main", 1, bytes_text(SIZE)), ("Program", 1, bytes_text(SIZE)),
         ("Fixed", 1, bytes_text(0)), ("Elsewhere", 1, bytes_text(0)), ("Linux", 1, bytes_text(0))]
        + [(f"Part {n:02d}", 0 if n % 2 else 1, bytes_text(0)) for n in range(1, PARTS + 1)])


class Selection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.demo = demo.Demo(cls.wine, None)
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-selection-")
        cls.addClassCleanup(work.cleanup)
        cls.setups = {}
        for name, text in (("choose", project()), ("typed", project("    InstallTypes = [itDefault]\n")),
                           ("linked", project(main_link=True))):
            os.makedirs(os.path.join(work.name, name))
            cls.setups[name] = RunFixture.make_setup(cls.wine, os.path.join(work.name, name), text)

    def setUp(self):
        self.addCleanup(self.wine.run, REG, "delete", r"HKLM\SOFTWARE\Brackwen", "/f")
        self.addCleanup(self.wine.run, REG, "delete", UNINSTALL, "/f")
        dest = os.path.join(self.wine.prefix, "drive_c", "Program Files (x86)", "Quillmore")
        self.addCleanup(shutil.rmtree, dest, True)

    def start(self, name):
        setup, source = self.setups[name]
        program = self.wine.start(setup, "-s" + winetest.Wine.winpath(source))
        self.addCleanup(program.kill)
        return program

    def robot(self, *args):
        result = self.wine.robot(*args)
        self.assertEqual(result.rc, 0, result)
        return result

    def click(self, title, button):
        self.robot("click", "--title", title, "--button", button)

    def to_components(self):
        program = self.start("choose")
        self.click("Welcome", "Next >")
        self.click("Software license agreement", "Next >")
        self.wine.window("--title", COMPONENTS)

        def ready(window):
            self.assertTrue(self.columns(window)[1], "the page shows its rows")
            return window

        return program, self.eventually(ready)

    def cancel(self, program, title):
        self.click(title, "Cancel")
        self.click("Setup incomplete", "Finish")
        self.assertEqual(program.wait(60).rc, 1602 & 0xFF)

    def page(self):
        return self.wine.window("--title", COMPONENTS)

    @staticmethod
    def shown(window, cls):
        return [(i, c) for i, c in enumerate(window.controls) if c.cls == cls and c.visible]

    def columns(self, window):
        """The tree, and the check boxes and size labels beside it, top to bottom."""
        (_, tree), = self.shown(window, "SysTreeView32")
        boxes = sorted(((i, c) for i, c in self.shown(window, "Button")
                        if c.text == "" and c.rect[0] < tree.rect[0]), key=lambda ic: ic[1].rect[1])
        sizes = sorted((c for _, c in self.shown(window, "Static")
                        if c.text.endswith(" Bytes") and c.rect[0] > tree.rect[0]),
                       key=lambda c: c.rect[1])
        return tree, boxes, sizes

    def eventually(self, check):
        """Check's result once it holds: the program acts on a click or key after the robot has
        sent it, so the page is listed again until then."""
        for _ in range(30):
            try:
                return check(self.page())
            except AssertionError:
                pass
        return check(self.page())

    def assert_in_step(self, rows, first):
        """The columns show Rows[first:] beside the tree's rows, one a row from the tree's top to
        its bottom (First None: the tree is scrolled to its end)."""
        return self.eventually(lambda window: self.in_step(window, rows, first))

    def in_step(self, window, rows, first):
        tree, boxes, sizes = self.columns(window)
        self.assertTrue(boxes)
        # The tree's rows follow each other at its item height.
        pitch = boxes[1][1].rect[1] - boxes[0][1].rect[1] if len(boxes) > 1 else 16
        client = tree.rect[3] - 17  # over the horizontal scroll bar
        if first is None:  # scrolled to the end: the last rows, each shown whole
            expected = client // pitch
            first = len(rows) - expected
        else:
            expected = min(len(rows) - first, math.ceil(client / pitch))
        self.assertEqual((len(boxes), len(sizes)), (expected, expected), window)
        for row, ((_, box), size) in enumerate(zip(boxes, sizes)):
            name, checked, text = rows[first + row]
            self.assertEqual(box.rect[1], tree.rect[1] + row * pitch, name)
            self.assertEqual((size.rect[1], size.rect[3]), (box.rect[1], box.rect[3]), name)
            self.assertEqual((box.checked, size.text), (checked, text), name)
        return boxes

    def tree_keys(self, keys):
        self.robot("keys", "--title", COMPONENTS, "--keys", keys)

    def select(self, item):
        (index, _), = self.shown(self.page(), "SysTreeView32")
        self.robot("select", "--title", COMPONENTS, "--control", str(index), "--item", item)

    def test_the_columns_keep_in_step_with_the_rows(self):
        program, window = self.to_components()
        tree, _, _ = self.columns(window)
        self.assertEqual([item.strip() for item in tree.items],
                         [name for name, _, _ in ROWS[:2]] + ["Extras"]
                         + [name for name, _, _ in ROWS[2:]])
        self.assertEqual(tree.selected, "Main")
        shown = len(self.assert_in_step(ROWS, 0))
        self.assertLess(shown, len(ROWS), "the tree must scroll for this test")
        # Down to the last group: the tree scrolls, the columns follow.
        self.select("Main")  # the keys go to the tree
        self.tree_keys("{DOWN}" * len(ROWS))
        self.assertEqual(self.columns(self.page())[0].selected, "Part 12")
        self.assert_in_step(ROWS, None)
        # Back up to the top.
        self.tree_keys("{UP}" * len(ROWS))
        self.assert_in_step(ROWS, 0)
        # Collapsing the root leaves one row; expanding it brings the rest back.
        self.tree_keys("{LEFT}")
        self.assert_in_step(ROWS[:1], 0)
        self.tree_keys("{RIGHT}")
        self.assert_in_step(ROWS, 0)
        # Program opened: its inner group Extras takes a row under it.
        self.select("Program")
        self.tree_keys("{RIGHT}")
        opened = ROWS[:2] + [("Extras", 1, bytes_text(len(PAYLOAD["Data.bin"])))] + ROWS[2:]
        self.assert_in_step(opened, 0)
        self.tree_keys("{LEFT}")
        self.assert_in_step(ROWS, 0)
        self.cancel(program, COMPONENTS)

    def drives(self, window):
        (_, drives), = self.shown(window, "SysListView32")
        return drives, [tuple(item.split("\t")) for item in drives.items]

    def test_sizes_drives_and_the_groups_choices(self):
        program, window = self.to_components()
        drives, rows = self.drives(window)
        # Walked from the engine: C: for it, Program, Extras, Fixed and the parts; Q: that does not
        # exist, whose free space Windows cannot tell (-1), so it is short; Z:.
        self.assertEqual([row[:2] for row in rows],
                         [("C", bytes_text(SIZE)), ("Q", bytes_text(0)), ("Z", bytes_text(0))])
        self.assertEqual(rows[1][2], "-1 Bytes")
        self.assertEqual([state for _, state in drives.row_states], [-1, 1, -1])
        self.assertEqual([image for image, _ in drives.row_states], [0, 0, 0])
        # C:'s free space is the drive's own, as Linux sees it (give or take what others write).
        stat = os.statvfs(os.path.join(self.wine.prefix, "drive_c"))
        free = int(rows[0][2].replace(" Bytes", "").replace(",", ""))
        self.assertLess(abs(free - stat.f_bavail * stat.f_frsize), 200 * 2**20)
        self.assertEqual(drives.rect[3], 61)  # three drives: a list of three rows

        # Fixed may neither be chosen nor moved.
        _, boxes, _ = self.columns(window)
        self.assertFalse(boxes[2][1].enabled)
        self.assertTrue(all(box.enabled for _, box in boxes[:2] + boxes[3:]))
        for name, enabled in (("Fixed", False), ("Program", True)):
            self.select(name)
            self.eventually(lambda page: self.assertEqual(
                [c.enabled for _, c in self.shown(page, "Button") if c.text == "&Browse..."],
                [enabled]))

        # Program excluded: its size and its inner group's leave C:; its own size stays, and
        # Extras keeps its check.
        self.robot("click", "--title", COMPONENTS, "--control", str(boxes[1][0]))

        def excluded(page):
            self.assertEqual(self.drives(page)[1][0][:2], ("C", bytes_text(0)))
            _, boxes, sizes = self.columns(page)
            self.assertEqual([box.checked for _, box in boxes[:2]], [1, 0])
            self.assertEqual([s.text for s in sizes[:2]], [bytes_text(0), bytes_text(SIZE)])

        self.eventually(excluded)
        self.select("Program")
        self.tree_keys("{RIGHT}")
        self.eventually(lambda page: self.assertEqual(
            [box.checked for _, box in self.columns(page)[1][1:3]], [0, 1]))

        # A typed destination is the group's at once: Elsewhere moves to C:, Linux to a network
        # share, which counts on no drive.
        for name, typed in (("Elsewhere", "c:\\elsewhere"), ("Linux", "\\\\server\\share\\l")):
            self.select(name)
            edits = [c for c in self.page().controls if c.cls == "Edit"]
            index = [i for i, c in enumerate(edits) if c.visible][0]
            self.robot("type", "--title", COMPONENTS, "--edit", str(index), "--text", typed)

        def one_drive(page):
            drives, rows = self.drives(page)
            self.assertEqual([row[0] for row in rows], ["C"])
            self.assertEqual(drives.rect[3], 43)  # one drive

        self.eventually(one_drive)
        # Another group shows its own directory, unchanged; back on Elsewhere, the typed one.
        for name, expected in (("Fixed", f"c:\\program files (x86)\\quillmore\\{PRODUCT.lower()}"),
                               ("Elsewhere", "c:\\elsewhere")):
            self.select(name)
            self.eventually(lambda page: self.assertEqual(
                [c.text for c in page.controls if c.cls == "Edit" and c.visible], [expected]))
        self.cancel(program, COMPONENTS)

    def test_browse_makes_the_destination_for_the_browser_and_takes_it_away(self):
        program, _ = self.to_components()
        browser = ("--class", "#32770", "--title", "Browse for Folder")
        dest = os.path.join(self.wine.prefix, "drive_c", "Program Files (x86)", "Quillmore",
                            PRODUCT)
        self.assertFalse(os.path.exists(dest))
        self.select("Program")
        self.click(COMPONENTS, "&Browse...")
        window = self.wine.window(*browser)
        # The destination exists while the browser is open, which shows it.
        self.assertTrue(os.path.isdir(dest))
        (edit,) = [c for c in window.controls if c.cls == "Edit"]
        self.assertEqual(edit.text, f"C:\\Program Files (x86)\\Quillmore\\{PRODUCT}")
        self.robot("click", *browser, "--button", "Cancel")
        self.robot("gone", *browser)
        # Taken away again, the parent made for it too.
        self.assertFalse(os.path.exists(os.path.dirname(dest)))
        # Confirmed: the group goes where the user typed, as an absolute destination.
        self.click(COMPONENTS, "&Browse...")
        self.wine.window(*browser)
        chosen = "C:\\Program Files (x86)\\Quillmore\\Chosen"
        self.robot("keys", *browser, "--keys", "+{TAB}" + chosen)
        self.robot("click", *browser, "--button", "OK")
        self.robot("gone", *browser)
        self.eventually(lambda page: self.assertEqual(
            [c.text for c in page.controls if c.cls == "Edit" and c.visible], [chosen.lower()]))
        self.assertFalse(os.path.exists(dest))
        self.assertTrue(os.path.isdir(os.path.join(os.path.dirname(dest), "Chosen")))
        self.cancel(program, COMPONENTS)

    def test_a_predefined_install_type_passes_both_pages_over(self):
        # itDefault: the user does not choose; no main link group: no start-menu folder.
        program = self.start("typed")
        self.click("Welcome", "Next >")
        self.click("Software license agreement", "Next >")
        self.click("Setup complete", "Finish")
        self.assertEqual(program.wait(60).rc, 0)

    def test_on_windows_nt_351_the_folders_are_the_program_managers_groups(self):
        # Run as on Windows NT 3.51, which has no Start menu of folders, beside a stand-in for
        # Program Manager that holds the group "Accessories".
        setup, source = self.setups["linked"]
        old = os.path.join(os.path.dirname(setup), OLD_WINDOWS_EXE)
        shutil.copy(setup, old)
        self.addCleanup(os.remove, old)
        key = r"HKCU\Software\Wine\AppDefaults" + "\\" + OLD_WINDOWS_EXE
        version = self.wine.run(REG, "add", key, "/v", "Version", "/d", "nt351", "/f")
        self.assertEqual(version.rc, 0, version)
        self.addCleanup(self.wine.run, REG, "delete", key, "/f")
        log = os.path.join(os.path.dirname(setup), "progman.log")
        server = self.wine.start("progman_server", winetest.Wine.winpath(log))
        self.addCleanup(server.kill)
        for _ in range(200):
            if os.path.exists(log) and "ready" in open(log).read():
                break
            time.sleep(0.05)
        program = self.wine.start(old, "-s" + winetest.Wine.winpath(source))
        self.addCleanup(program.kill)
        self.click("Welcome", "Next >")
        self.click("Software license agreement", "Next >")
        self.click(COMPONENTS, "Next >")
        window = self.wine.window("--title", START_MENU)
        for _ in range(30):
            listed = [c.items for c in window.controls if c.cls == "ListBox" and c.visible]
            if listed:
                break
            window = self.wine.window("--title", START_MENU)
        self.assertEqual(listed, [["Accessories"]])
        self.cancel(program, START_MENU)

    def test_the_folder_picked_is_the_shortcuts_folder(self):
        programs = self.demo.programs_folder()
        existing = programs + "\\Existing Folder"
        os.makedirs(self.demo.linux(existing))
        self.addCleanup(shutil.rmtree, self.demo.linux(existing), True)
        self.addCleanup(shutil.rmtree, self.demo.linux(programs + "\\Quillmore"), True)
        program = self.start("linked")
        self.click("Welcome", "Next >")
        self.click("Software license agreement", "Next >")
        self.click(COMPONENTS, "Next >")
        self.wine.window("--title", START_MENU)

        def folder_edit(window):
            edits = [c.text for c in window.controls if c.cls == "Edit" and c.visible]
            self.assertEqual(len(edits), 1, "the folder page alone is shown")
            return edits[0]

        def folder_page():
            for _ in range(30):
                window = self.wine.window("--title", START_MENU)
                if len([c for c in window.controls if c.cls == "Edit" and c.visible]) == 1:
                    break
            return window

        window = folder_page()
        self.assertEqual(folder_edit(window), PRODUCT)  # the last part of \Quillmore\Selection Test
        (index, listed), = self.shown(window, "ListBox")
        self.assertIn("Existing Folder", listed.items)
        self.assertEqual(listed.items, sorted(listed.items, key=str.lower))
        self.robot("select", "--title", START_MENU, "--control", str(index),
                   "--item", "Existing Folder")
        self.assertEqual(folder_edit(folder_page()), "Existing Folder")
        self.click(START_MENU, "Next >")
        self.click("Setup complete", "Finish")
        self.assertEqual(program.wait(60).rc, 0)
        self.assertEqual(os.listdir(self.demo.linux(existing)), ["Readme.lnk"])
        self.assertFalse(os.path.exists(self.demo.linux(programs + "\\Quillmore")))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The form toolkit's controls and keyboard, driven by the robot as a user would: form_subject
shows a form with every control ("form") or a page on the common page template ("page")."""

import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

FORM = ("--title", "Every control")
PAGE = ("--title", "Welcome")
# form_subject's exit codes: the modal result that ended it.
OK, CANCEL, BACK, FORWARD = 1, 2, 3, 4


class FormsUnderTheRobot(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()

    def start(self, which, selector):
        subject = self.wine.start("form_subject", which)
        self.addCleanup(subject.kill)
        self.wine.window(*selector)  # shown
        return subject

    def robot(self, *args):
        result = self.wine.robot(*args)
        self.assertEqual(result.rc, 0, result)
        return result

    def control(self, selector, text=None, cls=None):
        for c in self.wine.window(*selector).controls:
            if (text is None or c.text == text) and (cls is None or c.cls.lower() == cls.lower()):
                return c
        self.fail(f"no control {text!r} of class {cls!r}")

    def index(self, selector, cls):
        return [c.cls.lower() for c in self.wine.window(*selector).controls].index(cls.lower())

    def focused(self, selector):
        return [c.text for c in self.wine.window(*selector).controls if c.focused]

    def test_list_reads_places_states_and_items(self):
        self.start("form", FORM)
        window = self.wine.window(*FORM)
        by_text = {c.text: c for c in window.controls}
        # Where the form text puts them: the OK button in the bottom panel, 44 high, of a client
        # area 420 high, at 96 DPI and scaled to the prefix's.
        dpi = self.wine.dpi()

        def scaled(pixels):  # as MulDiv rounds
            return (pixels * dpi + 48) // 96
        self.assertEqual(by_text["OK"].rect, (scaled(352), scaled(420) - scaled(44) + scaled(10),
                                              scaled(75), scaled(27)))
        self.assertEqual(by_text["&Include samples"].checked, 1)
        self.assertEqual((by_text["&Yes"].checked, by_text["N&o"].checked), (0, 1))
        progress = self.control(FORM, cls="msctls_progress32")
        self.assertEqual(progress.position, (40, 0, 100))
        folders = self.control(FORM, cls="ListBox")
        self.assertEqual((folders.items, folders.selected), (["Accessories", "Games", "Utilities"], None))
        tree = self.control(FORM, cls="SysTreeView32")
        self.assertEqual(tree.items, ["Quillmore Notes", "  Program files", "  Samples", "    Recipes"])
        self.assertEqual(tree.selected, "Samples")
        drives = self.control(FORM, cls="SysListView32")
        self.assertEqual(drives.items, ["C\t1,024 Bytes\t9,000,000 Bytes", "D\t2,048 Bytes\t1,000 Bytes"])
        self.assertEqual(drives.row_states, [(0, -1), (0, 1)])

    def test_select_picks_items_of_lists_trees_and_list_views(self):
        self.start("form", FORM)
        for cls, item in (("ListBox", "Games"), ("SysTreeView32", "Recipes"), ("SysListView32", "D")):
            with self.subTest(cls=cls):
                self.robot("select", *FORM, "--control", str(self.index(FORM, cls)), "--item", item)
                self.assertEqual(self.control(FORM, cls=cls).selected, item)
        missing = self.wine.robot("select", *FORM, "--control", str(self.index(FORM, "ListBox")),
                                  "--item", "Nothing", "--timeout", "0.2")
        self.assertEqual(missing.rc, 1, missing)
        self.assertIn('no item "Nothing" in the list box', missing.err)

    def test_the_forward_button_has_the_focus_and_tab_goes_round_in_order(self):
        self.start("page", PAGE)
        self.assertEqual(self.focused(PAGE), ["&Next >"])
        # The hidden Finish button is passed over; the page's content comes after the buttons.
        order = []
        for _ in range(4):
            self.robot("keys", *PAGE, "--keys", "{TAB}")
            order += self.focused(PAGE)
        agreement = self.control(PAGE, cls="RICHEDIT50W").text
        self.assertEqual(order, ["Cancel", agreement, "I &accept", "< &Previous"])
        self.robot("keys", *PAGE, "--keys", "+{TAB}")
        self.assertEqual(self.focused(PAGE), ["I &accept"])

    def test_enter_presses_the_default_button_esc_the_cancel_button(self):
        cases = (("page", PAGE, "{ENTER}", FORWARD),  # Next has the focus
                 ("page", PAGE, "{TAB}{TAB}{TAB}{ENTER}", FORWARD),  # from the check box: the default
                 ("page", PAGE, "{TAB}{ENTER}", CANCEL),  # a focused button is the one pressed
                 ("page", PAGE, "{ESC}", CANCEL),
                 ("form", FORM, "{ENTER}", OK),
                 ("form", FORM, "{ESC}", CANCEL))
        for which, selector, keys, rc in cases:
            with self.subTest(which=which, keys=keys):
                subject = self.start(which, selector)
                self.robot("keys", *selector, "--keys", keys)
                self.assertEqual(subject.wait(30).rc, rc)

    def test_accelerators(self):
        subject = self.start("page", PAGE)
        self.robot("keys", *PAGE, "--keys", "%a")  # "I &accept": a check box is clicked
        self.assertEqual(self.control(PAGE, text="I &accept").checked, 1)
        self.robot("keys", *PAGE, "--keys", "%p")  # "< &Previous"
        self.assertEqual(subject.wait(30).rc, BACK)
        subject = self.start("form", FORM)
        self.robot("keys", *FORM, "--keys", "%n")  # the label "&Name:" leads to its edit
        self.assertEqual(self.focused(FORM), ["Jürgen"])
        self.robot("keys", *FORM, "--keys", "%h")  # "&Help"
        self.assertEqual(subject.wait(30).rc, FORWARD)

    def test_shot_saves_the_window_as_a_png(self):
        self.start("page", PAGE)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "page.png")
            self.robot("shot", *PAGE, "--file", self.wine.winpath(path))
            with open(path, "rb") as f:
                png = f.read()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
        self.assertEqual((depth, colour), (8, 2))
        # The page's client area is 470 by 368 at 96 DPI; the window adds its frame.
        self.assertGreaterEqual(width, 470)
        self.assertGreaterEqual(height, 368)
        data = zlib.decompress(png[png.index(b"IDAT") + 4:png.index(b"IEND") - 8])
        self.assertEqual(len(data), height * (width * 3 + 1))
        self.assertGreater(len(set(data)), 10)  # a picture, not a blank


if __name__ == "__main__":
    unittest.main()

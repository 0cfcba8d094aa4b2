#!/usr/bin/env python3
"""The folder browser as a user meets it (folder_subject shows it): the create button and the path
edit placed in the shell's browser, the start on the longest existing part of a path, a typed
path made when confirmed, a new folder that reopens the browser on itself, and a refusal."""

import os
import shutil
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

BROWSER = ("--class", "#32770", "--title", "Browse for Folder")
PROMPT = ("--class", "#32770", "--title-contains", "Folder", "--timeout", "30")
BASE = "bwfold"  # under C:\; names of 8.3 form (below)


class FolderBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.base = os.path.join(cls.wine.prefix, "drive_c", BASE)
        cls.kept = os.path.join(cls.base, "kept")
        shutil.rmtree(cls.base, ignore_errors=True)
        os.makedirs(cls.kept)
        cls.addClassCleanup(shutil.rmtree, cls.base, True)
        # Wine's browser may fail to select a folder made a moment ago at its first look; one
        # browse over it first, so that the tests see the browser as it always is.
        warm = cls.wine.start("folder_subject", f"C:\\{BASE}\\kept")
        cls.wine.window(*BROWSER)
        cls.wine.robot("click", *BROWSER, "--button", "Cancel")
        warm.wait(60)

    def setUp(self):
        for name in os.listdir(self.kept):
            shutil.rmtree(os.path.join(self.kept, name))

    def start(self, *args):
        subject = self.wine.start("folder_subject", *args)
        self.addCleanup(subject.kill)
        return subject, self.wine.window(*BROWSER)

    def robot(self, *args):
        result = self.wine.robot(*args)
        self.assertEqual(result.rc, 0, result)
        return result

    def control(self, window, cls, text=None):
        for c in window.controls:
            if c.cls.lower() == cls.lower() and (text is None or c.text == text):
                return c
        self.fail(f"no {cls} {text!r} in {window}")

    def finish(self, subject):
        result = subject.wait(60)
        self.assertEqual(result.rc, 0, result)
        return result.out.splitlines()

    def tree_selects(self, name):
        # The shell fills its tree while the window is up already: wait for the selection.
        for _ in range(50):
            window = self.wine.window(*BROWSER)
            if self.control(window, "SysTreeView32").selected == name:
                return window
        self.fail(f"the tree never selected {name!r}: {window}")

    def type_path(self, path):
        # Shift+Tab from OK reaches the path edit, the last control; typing replaces its text and
        # each key released moves the tree's selection.
        self.robot("keys", *BROWSER, "--keys", "+{TAB}" + path)

    def test_the_controls_sit_between_the_tree_and_the_buttons(self):
        subject, window = self.start(f"C:\\{BASE}\\kept")
        tree = self.control(window, "SysTreeView32")
        ok = self.control(window, "Button", "OK")
        cancel = self.control(window, "Button", "Cancel")
        create = [c for c in window.controls if c.cls == "Button" and c.id not in (1, 2)][0]
        edit = self.control(window, "Edit")
        self.assertTrue(create.text)
        # Left of OK by the distance between OK and Cancel, 22 higher, from the tree's left edge.
        shift = cancel.rect[0] - ok.rect[0]
        self.assertEqual(create.rect[0], tree.rect[0])
        self.assertEqual(create.rect[0] + create.rect[2], ok.rect[0] - shift + ok.rect[2])
        self.assertEqual(create.rect[1], ok.rect[1] - 22)
        # The edit spans the tree's width 15 under the tree, which gave up 60 pixels.
        self.assertEqual((edit.rect[0], edit.rect[2]), (tree.rect[0], tree.rect[2]))
        self.assertEqual(edit.rect[1], tree.rect[1] + tree.rect[3] + 15)
        window = self.tree_selects("kept")
        self.assertEqual(self.control(window, "Edit").text, f"C:\\{BASE}\\kept")
        self.robot("click", *BROWSER, "--button", "Cancel")
        self.assertEqual(self.finish(subject), ["cancelled", "asked: 0"])

    def test_a_typed_path_selects_what_exists_and_is_made_on_ok(self):
        subject, _ = self.start(f"C:\\{BASE}\\kept\\not\\yet")
        self.tree_selects("kept")
        typed = f"C:\\{BASE}\\kept\\new\\deeper"
        self.type_path(typed)
        window = self.tree_selects("kept")
        self.assertEqual(self.control(window, "Edit").text, typed)
        self.robot("click", *BROWSER, "--button", "OK")
        self.assertEqual(self.finish(subject), [f"confirmed: {typed}", "asked: 0"])
        self.assertTrue(os.path.isdir(os.path.join(self.base, "kept", "new", "deeper")))

    def test_a_drive_is_selected_with_its_backslash(self):
        subject, window = self.start("C:", "--plain")
        self.assertEqual([c for c in window.controls if c.cls == "Edit"], [])
        self.assertEqual(len([c for c in window.controls if c.cls == "Button"]), 2)
        self.tree_selects(" (C:)")
        self.robot("click", *BROWSER, "--button", "OK")
        self.assertEqual(self.finish(subject), ["confirmed: C:\\", "asked: 0"])

    def test_a_new_folder_reopens_the_browser_on_it(self):
        subject, window = self.start(f"C:\\{BASE}\\kept")
        create = [c for c in window.controls if c.cls == "Button" and c.id not in (1, 2)][0]
        self.robot("click", *BROWSER, "--button", create.text)
        prompt = self.wine.window("--title", create.text)
        self.assertIn("OK", [c.text for c in prompt.controls])
        self.robot("type", "--title", create.text, "--edit", "0", "--text", "Fresh")
        self.robot("click", "--title", create.text, "--button", "OK")
        self.robot("gone", "--title", create.text)
        self.assertTrue(os.path.isdir(os.path.join(self.base, "kept", "Fresh")))
        # The browser comes back on the new folder (Wine's tree does not list a folder that the
        # program made a moment ago, so the path edit shows it).
        fresh = f"C:\\{BASE}\\kept\\Fresh"
        for _ in range(50):
            if self.control(self.wine.window(*BROWSER), "Edit").text == fresh:
                break
        self.assertEqual(self.control(self.wine.window(*BROWSER), "Edit").text, fresh)
        self.robot("click", *BROWSER, "--button", "OK")
        self.assertEqual(self.finish(subject),
                         [f"confirmed: C:\\{BASE}\\kept\\Fresh", "asked: 1"])

    def test_a_refused_new_folder_makes_nothing(self):
        subject, window = self.start(f"C:\\{BASE}\\kept", "--refuse")
        create = [c for c in window.controls if c.cls == "Button" and c.id not in (1, 2)][0]
        self.robot("click", *BROWSER, "--button", create.text)
        self.robot("click", *BROWSER, "--button", "Cancel")
        self.assertEqual(self.finish(subject), ["cancelled", "asked: 1"])
        self.assertEqual(os.listdir(self.kept), [])


if __name__ == "__main__":
    unittest.main()

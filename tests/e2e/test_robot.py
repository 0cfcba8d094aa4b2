#!/usr/bin/env python3
"""The robot drives a small window of its own (robot_subject) under Wine as a user would."""

import os
import re
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

SUBJECT = ("--title", "Robot Subject")
MESSAGE_BOX = ("--class", "#32770")
# How long the robot looks for what a test expects to be missing.
SHORT = ("--timeout", "0.2")
# The subject's exit codes: OK (after its message box), Cancel, the window closed.
EXIT_OK, EXIT_CANCEL, EXIT_CLOSED = 7, 3, 4


class RobotDrivesSubject(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()

    def start_subject(self):
        subject = self.wine.start("robot_subject")
        self.addCleanup(subject.kill)
        return subject

    def robot(self, *args, rc=0):
        result = self.wine.robot(*args)
        self.assertEqual(result.rc, rc, result)
        return result

    def test_list_shows_every_control_in_creation_order(self):
        self.start_subject()
        window = self.wine.window(*SUBJECT)
        self.assertEqual((window.cls, window.title), ("RobotSubject", "Robot Subject"))
        self.assertEqual(
            [(c.id, c.cls, c.text, c.visible, c.enabled, c.items) for c in window.controls],
            [(100, "Static", "Your message:", True, True, []),
             (101, "Edit", "", True, True, []),
             (102, "ListBox", "", True, True, ["First item", "Zweite Größe"]),
             (1, "Button", "&OK", True, True, []),
             (2, "Button", "Cancel", True, True, []),
             (103, "Button", "&Help", True, False, [])])

    def test_typed_text_shows_in_the_message_box_of_ok(self):
        subject = self.start_subject()
        # Not ASCII, and with a backslash: both must survive the command line and the escapes.
        text = "Grüße aus C:\\Temp"
        self.assertEqual(self.robot("type", *SUBJECT, "--edit", "0", "--text", text).out,
                         "typed: Grüße aus C:\\\\Temp\n")
        self.assertEqual(self.wine.window(*SUBJECT).controls[1].text, text)
        # Case and the mnemonic '&' do not matter.
        self.assertEqual(self.robot("click", *SUBJECT, "--button", "ok").out, "clicked: &OK\n")

        box = self.wine.window(*MESSAGE_BOX)
        self.assertEqual(box.title, "Subject Says")
        self.assertIn(text, [c.text for c in box.controls if c.cls == "Static"])
        # The subject's own window is disabled under its modal box: a user can use nothing in it.
        self.robot("click", *SUBJECT, "--button", "Cancel", *SHORT, rc=1)
        self.assertIn("edit 0 is hidden, disabled or read-only",
                      self.robot("type", *SUBJECT, "--edit", "0", "--text", "x", *SHORT, rc=1).err)
        self.robot("click", *MESSAGE_BOX, "--button", "OK")
        self.assertEqual(subject.wait(30).rc, EXIT_OK)

    def test_each_way_out_reaches_the_program(self):
        cases = [(("click", *SUBJECT, "--button", "Cancel"), EXIT_CANCEL),
                 (("click", *SUBJECT, "--control", "4"), EXIT_CANCEL),  # Cancel, by its place
                 (("close", *SUBJECT), EXIT_CLOSED)]
        for args, exit_code in cases:
            with self.subTest(args=args):
                subject = self.start_subject()
                self.robot(*args)
                self.robot("gone", *SUBJECT)
                self.assertEqual(subject.wait(30).rc, exit_code)

    def test_what_cannot_be_found_fails_with_what_was_looked_for(self):
        cases = [
            # A missing window: the message lists the windows that were there.
            (("wait", "--title", "No Such Window"),
             ['title "No Such Window"', "\n  class=RobotSubject title=Robot Subject pid="]),
            # Every part of the selector must match.
            (("list", *SUBJECT, "--class", "Edit"), ['title "Robot Subject" and class "Edit"']),
            (("click", *SUBJECT, "--button", "Help"),
             ['button "Help"', '"&Help" (hidden or disabled)']),
            (("click", *SUBJECT, "--button", "O"), ['button "O"']),
            (("click", *SUBJECT, "--control", "5"), ["button at control 5"]),  # disabled
            (("click", *SUBJECT, "--control", "1"), ["button at control 1"]),  # an edit
            (("type", *SUBJECT, "--edit", "1", "--text", "x"), ["Edit controls in the window: 1"]),
            (("gone", *SUBJECT), ["still there"]),
        ]
        self.start_subject()
        self.wine.window(*SUBJECT)
        for args, messages in cases:
            with self.subTest(args=args):
                result = self.robot(*args, *SHORT, rc=1)
                for message in messages:
                    self.assertIn(message, result.err)
                self.assertEqual(result.out, "")

    def test_pid_selects_the_windows_of_one_process(self):
        subject = self.start_subject()
        self.wine.window(*SUBJECT)
        pid = int(re.fullmatch(r"pid (\d+)\n", subject.output())[1])
        self.assertEqual(self.robot("wait", *SUBJECT, "--pid", str(pid)).out,
                         "window: class=RobotSubject title=Robot Subject\n")
        # Windows process ids are multiples of 4: this one belongs to nobody.
        self.robot("wait", *SUBJECT, "--pid", str(pid + 1), *SHORT, rc=1)


class RobotUsage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()

    def test_bad_command_lines_exit_2(self):
        cases = [
            (),
            ("jump", "--title", "T"),
            ("wait",),
            ("wait", "--pid", "12"),
            ("wait", "--title"),
            ("wait", "--title", "T", "--title", "U"),
            ("wait", "--title", "T", "extra"),
            ("wait", "--title", "T", "--timeout", "soon"),
            ("wait", "--title", "T", "--timeout", "-1"),
            ("wait", "--title", "T", "--button", "OK"),
            ("wait", "--title", "T", "--pid", "0x10"),
            ("click", "--title", "T"),
            ("click", "--title", "T", "--button", "OK", "--control", "3"),
            ("type", "--title", "T", "--edit", "0"),
            ("type", "--title", "T", "--edit", "first", "--text", "x"),
            ("type", "--title", "T", "--text", "x"),
        ]
        for args in cases:
            with self.subTest(args=args):
                result = self.wine.robot(*args)
                self.assertEqual(result.rc, 2, result)
                self.assertIn("robot --help", result.err)
                self.assertEqual(result.out, "")

    def test_help_prints_the_usage(self):
        result = self.wine.robot("--help")
        self.assertEqual(result.rc, 0, result)
        for command in ("wait", "list", "click", "type", "close", "gone"):
            self.assertRegex(result.out, rf"\n  {command} +SELECTOR")


if __name__ == "__main__":
    unittest.main()

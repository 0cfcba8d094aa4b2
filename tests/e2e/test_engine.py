#!/usr/bin/env python3
"""The engine's start-up as a user meets it: a setup program with an engine in its project,
started with each kind of command line, answers with the message box of its run mode."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

TITLE = "Engine Test Installation"
MESSAGE_BOX = ("--class", "#32770")
PROJECT = f"""object Form1: TForm1
  ApplicationTitle = '{TITLE}'
  Caption = 'Engine Test'
  object Install1: TInstall
    DestDir = '\\Quillmore\\Engine Test'
    AutoMaximizeWindow = False
    Information.ProductName = 'Engine Test'
  end
end
"""
INVALID = ("Invalid parameter <{}>. Valid command line parameters are: -b (Build), -d (Debug), "
           "-f (Transfer to floppies), -e (Called by self-extractor), -r (After reboot), -q "
           "(Quiet: no pages, windows or messages), -l<file> (Log the run into file)")


def exit_code(code):
    """A Windows exit code as the Linux side of Wine reports it: its low 8 bits."""
    return code & 0xFF


NO_BUILD_DIR = ("You forgot to pass in the build directory. In Run | Parameters, follow this "
                "format: -d \"-sC:\\My Build\"")


class EngineStartUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-engine-")
        cls.addClassCleanup(work.cleanup)
        project = os.path.join(work.name, "engine.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(PROJECT)
        cls.setup = os.path.join(work.name, "setup.exe")
        stamped = cls.wine.run("bwproject", "stamp", project, cls.wine.exe("bwsetup"), cls.setup)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the test project failed: {stamped}")

    def message_of_run(self, *args):
        """Runs the setup program with args, reads the text of the message box it shows, closes
        the box with OK and returns the text and the program's exit code."""
        program = self.wine.start(self.setup, *args)
        self.addCleanup(program.kill)
        box = self.wine.window(*MESSAGE_BOX)
        self.assertEqual(box.title, TITLE)
        texts = [c.text for c in box.controls if c.cls == "Static" and c.text]
        result = self.wine.robot("click", *MESSAGE_BOX, "--button", "OK")
        self.assertEqual(result.rc, 0, result)
        return texts, program

    def test_a_bad_argument_is_named_with_the_valid_switches(self):
        for arg in ["-x", "setup", "-"]:
            with self.subTest(arg=arg):
                texts, program = self.message_of_run("-s", arg)
                self.assertEqual(texts, [INVALID.format(arg)])
                self.assertEqual(program.wait(30).rc, 1)

    def test_debug_without_a_build_directory_is_refused(self):
        for args in [("-d",), ("-d", "-s   ")]:
            with self.subTest(args=args):
                texts, program = self.message_of_run(*args)
                self.assertEqual(texts, [NO_BUILD_DIR])
                self.assertEqual(program.wait(30).rc, 1)

    def test_the_build_switch_goes_before_the_floppy_switch_before_the_restart_switch(self):
        # The program here has no BUILD.INF beside it and was not started as a self-extractor.
        cases = [
            (("-f", "-B"), "Need to have a BUILD.INF file in this directory with the first line "
                           "specifying the build directory"),
            (("-r", "-F"), "Sorry... You can only transfer this installation to floppies through "
                           "the self-extracting file. Usage example: setup.exe *TODISK"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                texts, program = self.message_of_run(*args)
                self.assertEqual(texts, [message])
                self.assertEqual(program.wait(30).rc, 1)

    def test_without_a_mode_the_main_form_starts_the_installation(self):
        # The run wants the loading program's directory; the failure ends the program.
        texts, program = self.message_of_run()
        self.assertEqual(len(texts), 1)
        self.assertTrue(texts[0].startswith("The path of the loading program was not passed "
                                            "correctly."), texts)
        self.assertEqual(program.wait(30).rc, exit_code(1603))

    def test_a_resumption_without_a_record_fails_and_ends(self):
        texts, program = self.message_of_run("-r", "-sC:\\Source")
        self.assertEqual(texts, ["The TInstall could not either write or read unfinished "
                                 "business from the registry"])
        self.assertEqual(program.wait(30).rc, exit_code(1603))


if __name__ == "__main__":
    unittest.main()

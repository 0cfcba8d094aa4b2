#!/usr/bin/env python3
"""The author tool and the setup program, as an author and a user meet them: check a project,
stamp it into bwsetup.exe, show what the program carries, run it and read its window."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
HELLO = os.path.join(HERE, "..", "..", "examples", "hello", "hello.bwp")
LANGUAGES = os.path.normpath(os.path.join(HERE, "..", "..", "languages"))
NO_PROJECT = "This setup program carries no installation project. Stamp a project into it with the author tool."


class WithTools(unittest.TestCase):
    """The author tool and a plain setup program, and a scratch folder for each test."""

    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.tool = cls.wine.exe("bwproject")
        cls.setup = cls.wine.exe("bwsetup")

    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-")
        self.addCleanup(work.cleanup)
        self.work = work.name


class AuthorTool(WithTools):
    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def tool_run(self, *args):
        return self.wine.run(self.tool, *args)

    def test_check_reports_file_line_and_column(self):
        cases = [
            ("object Form1: TForm1\n  object Label1: TLabel\n    Captoin = 'x'\n  end\nend\n",
             "3:5: unknown property Captoin of TLabel (object Label1)"),
            ("object Form1: TForm1\n  Position = poCentre\nend\n",
             "2:14: unknown value poCentre for property Position of TForm1 (object Form1)"),
            ("object Form1: TForm1\n  object B: TButton\n    Width = 'wide'\n  end\nend\n",
             "3:13: property Width of TButton (object B) expects an integer"),
            ("object Form1: TForm1\n  object L: TLabel\n", "3:1: unterminated object L (begun at line 2)"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                project = self.write("bad.bwp", text)
                result = self.tool_run("check", project)
                self.assertEqual(result.rc, 1, result)
                self.assertIn(project + ":" + message, result.err)

    def test_a_language_table_becomes_the_lines_of_a_project(self):
        french = self.tool_run("language", os.path.join(LANGUAGES, "brkiFrench.txt"))
        self.assertEqual(french.rc, 0, french)
        self.assertTrue(french.out.startswith("lgFrench.Strings = (\n"), french.out)
        self.assertIn("  '4;< Précédent'\n", french.out)
        self.assertIn("  '11;Il est vivement recommandé de quitter tous les programmes Windows",
                      french.out)
        # (A project without engine is an error of check: it has nothing to build.)
        project = self.write("french.bwp", "object Form1: TForm1\n  object Install1: TInstall\n"
                             "  end\n  object MainTranslator: TTranslator\n" + french.out +
                             "  end\nend\n")
        checked = self.tool_run("check", project)
        self.assertEqual(checked.rc, 0, checked)

        # The same table in its code page gives the same lines.
        with open(os.path.join(LANGUAGES, "brkiRussian.txt"), encoding="utf-8-sig") as f:
            russian = f.read()
        table = os.path.join(self.work, "brkiRussian.txt")
        with open(table, "wb") as f:
            f.write(russian.encode("cp1251"))
        from_code_page = self.tool_run("language", table)
        from_utf8 = self.tool_run("language", os.path.join(LANGUAGES, "brkiRussian.txt"))
        self.assertEqual(from_code_page.rc, 0, from_code_page)
        self.assertEqual(from_code_page.out, from_utf8.out)
        self.assertIn("'6;Отмена'", from_code_page.out)

        # A bad line, and a file that names no language.
        bad = self.write("brkiGerman.txt", "* Deutsch\n\n4;< Zurück\nWeiter;5\n")
        result = self.tool_run("language", bad)
        self.assertEqual(result.rc, 1, result)
        self.assertIn(bad + ": The 3'th string (Weiter;5) does not have the proper format of "
                      "GLID;Text or .GLID;", result.err)
        result = self.tool_run("language", self.write("french.txt", "4;x\n"))
        self.assertEqual(result.rc, 1, result)
        self.assertIn("a language table is named brki<Language>.txt", result.err)

    def test_usage_errors_exit_2(self):
        for args in [(), ("stamp", "only-one"), ("frobnicate",)]:
            with self.subTest(args=args):
                result = self.tool_run(*args)
                self.assertEqual(result.rc, 2, result)
                self.assertIn("Usage:", result.err)
        self.assertEqual(self.tool_run("--help").rc, 0)

    def test_missing_files_are_named(self):
        missing = os.path.join(self.work, "nowhere.bwp")
        result = self.tool_run("check", missing)
        self.assertEqual(result.rc, 1)
        self.assertIn("Cannot read " + missing, result.err)
        result = self.tool_run("show", os.path.join(self.work, "nowhere.exe"))
        self.assertEqual(result.rc, 1)
        self.assertIn("nowhere.exe", result.err)
        result = self.tool_run("show", self.setup)
        self.assertEqual(result.rc, 1)
        self.assertIn("carries no installation project", result.err)

    def test_show_of_a_stamped_program_reads_back_to_the_same_tree(self):
        exe = os.path.join(self.work, "HelloSetup.exe")
        stamped = self.tool_run("stamp", HELLO, self.setup, exe)
        self.assertEqual(stamped.rc, 0, stamped)
        shown = self.tool_run("show", exe)
        self.assertEqual(shown.rc, 0, shown)
        self.assertIn("Caption = 'Welcome to the Hello Setup. Café and Jürgen say hello.'", shown.out)
        # Stamping what show printed, and showing that, gives the same text: the same tree.
        again = self.write("again.bwp", shown.out)
        exe2 = os.path.join(self.work, "Again.exe")
        self.assertEqual(self.tool_run("stamp", again, self.setup, exe2).rc, 0)
        self.assertEqual(self.tool_run("show", exe2).out, shown.out)
        # The original setup program is left as it was.
        self.assertIn("carries no installation project", self.tool_run("show", self.setup).err)


class SetupProgram(WithTools):
    def stamp(self, project, name):
        exe = os.path.join(self.work, name)
        result = self.wine.run(self.tool, "stamp", project, self.setup, exe)
        self.assertEqual(result.rc, 0, result)
        return exe

    def start(self, exe):
        process = self.wine.start(exe)
        self.addCleanup(process.kill)
        return process

    def test_a_stamped_program_restores_its_project_and_shows_its_window(self):
        process = self.start(self.stamp(HELLO, "HelloSetup.exe"))
        window = self.wine.window("--title", "Hello Setup")
        texts = [(c.cls.lower(), c.text) for c in window.controls]
        self.assertIn(("static", "Welcome to the Hello Setup. Café and Jürgen say hello."), texts)
        self.assertIn(("edit", "Your name"), texts)
        self.assertIn(("button", "&Close"), texts)
        # A user types into the edit and closes the window with the button.
        self.assertEqual(self.wine.robot("type", "--title", "Hello Setup", "--edit", "0", "--text", "Ann").rc, 0)
        self.assertEqual(self.wine.robot("click", "--title", "Hello Setup", "--button", "Close").rc, 0)
        self.assertEqual(process.wait(60).rc, 0)

    def test_a_program_without_a_project_says_so_and_fails(self):
        process = self.start(self.setup)
        box = self.wine.window("--class", "#32770", "--title", "Setup")
        self.assertIn(NO_PROJECT, [c.text for c in box.controls])
        self.assertEqual(self.wine.robot("click", "--class", "#32770", "--button", "OK").rc, 0)
        self.assertEqual(process.wait(60).rc, 1)

    def test_a_damaged_project_is_named_in_a_message_box(self):
        exe = self.stamp(HELLO, "Damaged.exe")
        # Damage the carried project in place: the same length, a misspelt property.
        with open(exe, "rb") as f:
            data = f.read()
        # The program's own form texts hold other captions, but none this one.
        marker = b"  Caption = 'Hello Setup'"
        self.assertEqual(data.count(marker), 1)
        with open(exe, "wb") as f:
            f.write(data.replace(marker, b"  Captoin = 'Hello Setup'"))
        process = self.start(exe)
        box = self.wine.window("--class", "#32770", "--title", "Hello Installation")
        text = "\n".join(c.text for c in box.controls)
        self.assertRegex(text, r"the installation project:\d+:3: unknown property Captoin of TForm1 \(object Form1\)")
        self.assertEqual(self.wine.robot("click", "--class", "#32770", "--button", "OK").rc, 0)
        self.assertEqual(process.wait(60).rc, 1)

    def test_without_a_display_the_programs_end_with_a_message_on_standard_error(self):
        env = {"DISPLAY": ""}
        setup = self.wine.run(self.stamp(HELLO, "NoDisplay.exe"), env=env, timeout=60)
        self.assertEqual(setup.rc, 1, setup)
        self.assertIn("Cannot create the window of TForm1 Form1", setup.err)
        self.assertNotIn("terminate called", setup.err)
        uninstaller = self.wine.run(self.wine.exe("uninstall"), "No Such Product", env=env,
                                    timeout=60)
        self.assertNotEqual(uninstaller.rc, 0, uninstaller)
        self.assertIn("Uninstall No Such Product: ", uninstaller.err)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The wizard as a user meets it: the pages of the dialog managers a project names, walked with
the robot; Cancel ending the run as the user's cancel; and the unattended installation (-q),
which shows no window at all, with its log (-l).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from test_install_run import (DEST, PAYLOAD, PROJECT, REG, RUNONCE, Registry,  # noqa: E402
                              RunFixture, exit_code)

MANAGERS = """  object Before: TDialogManager
    Container = Install1
    LicenseText = 'Plain licence terms.'
  end
  object Good: TDialogManager
    Container = Install1
    ManagerType = dmAfterGoodInstall
  end
  object Bad: TDialogManager
    Container = Install1
    ManagerType = dmAfterBadInstall
  end
  object Reboot: TDialogManager
    Container = Install1
    ManagerType = dmReboot
  end
end
"""
WIZARD_PROJECT = PROJECT[:PROJECT.rstrip().rfind("end")] + MANAGERS
# The engine asks for a restart of its own: the reboot page follows the installation.
REBOOT_PROJECT = WIZARD_PROJECT.replace("    AutoMaximizeWindow = False\n",
                                        "    AutoMaximizeWindow = False\n    Reboot = True\n")
# Run as on Windows NT 3.51, where the program never restarts Windows: a restart it tries shows
# its message instead of restarting the test's Wine session.
REBOOT_EXE = "rebootsetup.exe"
NO_RESTART = "Could not reboot windows. Please manually reboot windows."
LANGUAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "languages")


def translator(into, *languages):
    """A translator block speaking Into first, with the shipped tables of Languages."""
    block = f"  object Translator: TTranslator\n    TranslateIntoLanguage = {into}\n"
    for language in languages:
        with open(os.path.join(LANGUAGES, f"brki{language}.txt"), encoding="utf-8-sig") as f:
            lines = [line.strip() for line in f if line.strip() and not line.startswith("*")]
        quoted = "".join(f"      '{line.replace(chr(39), chr(39) * 2)}'\n" for line in lines)
        block += f"    lg{language}.Strings = (\n{quoted}    )\n"
    return block + "  end\n"


# English, French and German: the language page's grid holds English and French in its first
# row, German in the second.
LANGUAGE_PROJECT = (WIZARD_PROJECT[:WIZARD_PROJECT.rstrip().rfind("end")] +
                    translator("blEnglish", "English", "French", "German") + "end\n")
# The same, speaking the user's language first.
USER_LANGUAGE_PROJECT = LANGUAGE_PROJECT.replace("= blEnglish", "= blUser")
LANGUAGE_CELL = (140, 48)


COMPONENTS = "Select components to install"


def visible_buttons(window):
    """The captions of the visible buttons, without their accelerators' "&"."""
    return [c.text.replace("&", "") for c in window.controls if c.cls == "Button" and c.visible]


class Wizard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.registry = Registry(cls.wine)
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-wizard-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        cls.setup, cls.source = RunFixture.make_setup(cls.wine, cls.work, WIZARD_PROJECT)
        cls.dest = os.path.join(cls.wine.prefix, "drive_c", *DEST)
        reboot = os.path.join(cls.work, "reboot")
        os.makedirs(reboot)
        made, _ = RunFixture.make_setup(cls.wine, reboot, REBOOT_PROJECT)
        cls.reboot_setup = os.path.join(cls.work, REBOOT_EXE)
        shutil.move(made, cls.reboot_setup)
        key = r"HKCU\Software\Wine\AppDefaults" + "\\" + REBOOT_EXE
        version = cls.wine.run(REG, "add", key, "/v", "Version", "/d", "nt351", "/f")
        if version.rc != 0:
            raise winetest.WineError(f"setting the Windows version failed: {version}")
        cls.addClassCleanup(cls.wine.run, REG, "delete", key, "/f")
        languages = os.path.join(cls.work, "languages")
        os.makedirs(languages)
        cls.language_setup, _ = RunFixture.make_setup(cls.wine, languages, LANGUAGE_PROJECT)
        user = os.path.join(cls.work, "user")
        os.makedirs(user)
        cls.user_language_setup, _ = RunFixture.make_setup(cls.wine, user, USER_LANGUAGE_PROJECT)

    def setUp(self):
        self.registry.delete(r"HKLM\SOFTWARE\Brackwen")
        shutil.rmtree(self.dest, ignore_errors=True)
        # A run that asks for a restart leaves its RunOnce command; it must not run here.
        self.addCleanup(self.wine.run, REG, "delete", RUNONCE, "/v", "BrackwenUnfinished", "/f")
        self.addCleanup(self.registry.delete, r"HKLM\SOFTWARE\Brackwen")

    def start(self, *args, setup=None):
        program = self.wine.start(setup or self.setup, "-s" + winetest.Wine.winpath(self.source),
                                  *args)
        self.addCleanup(program.kill)
        return program

    def page(self, title):
        return self.wine.window("--title", title)

    def click(self, title, button):
        clicked = self.wine.robot("click", "--title", title, "--button", button)
        self.assertEqual(clicked.rc, 0, clicked)

    def test_the_pages_in_order_with_back_and_finish(self):
        program = self.start()
        welcome = self.page("Welcome")
        # The first page has no Back; the licence page has.
        self.assertEqual(visible_buttons(welcome), ["Next >", "Cancel"])
        self.click("Welcome", "Next >")
        licence = self.page("Software license agreement")
        self.assertEqual(visible_buttons(licence), ["< Previous", "Next >", "Cancel"])
        texts = [c.text for c in licence.controls if c.cls.startswith("RichEdit") and c.visible]
        self.assertEqual(texts, ["Plain licence terms."])
        self.click("Software license agreement", "< Previous")
        self.assertEqual(visible_buttons(self.page("Welcome")), ["Next >", "Cancel"])
        self.click("Welcome", "Next >")
        self.click("Software license agreement", "Next >")
        # The component page (the project's install type lets the user choose); the start-menu
        # folder page is passed over, as the project has no main link group.
        self.click(COMPONENTS, "Next >")
        # The completion page alone in its chain: Finish only.
        complete = self.page("Setup complete")
        self.assertEqual(visible_buttons(complete), ["Finish"])
        self.click("Setup complete", "Finish")
        self.assertEqual(program.wait(60).rc, 0)
        for name, data in PAYLOAD.items():
            with open(os.path.join(self.dest, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_cancel_ends_the_run_as_the_users_cancel_with_the_failure_page(self):
        program = self.start()
        self.page("Welcome")
        self.click("Welcome", "Cancel")
        failure = self.page("Setup incomplete")
        self.assertEqual(visible_buttons(failure), ["Finish"])
        self.click("Setup incomplete", "Finish")
        self.assertEqual(program.wait(60).rc, exit_code(1602))
        self.assertFalse(os.path.exists(os.path.join(self.dest, "Readme.txt")))
        self.assertIsNone(self.registry.values(r"HKLM\SOFTWARE\Brackwen"),
                          "a cancel removes the install record")

    def test_quiet_shows_no_window_and_logs_every_file(self):
        log = os.path.join(self.work, "install.log")
        program = self.start("-q", "-l" + winetest.Wine.winpath(log))
        # No window of the program ever appears while it runs.
        seen = self.wine.robot("wait", "--title-contains", "Run Test", "--timeout", "5")
        result = program.wait(60)
        self.assertEqual(seen.rc, 1, seen)
        self.assertEqual(result.rc, 0, result)
        with open(log, encoding="utf-8") as f:
            text = f.read()
        for name in PAYLOAD:
            self.assertIn(f"Installed {name} as C:\\" + "\\".join(DEST) + f"\\{name}", text)
        self.assertIn("no pages in an unattended installation", text)
        self.assertIn("Installation completed (exit code 0)", text)


    def reboot_page(self):
        """Walks the before-install pages of the reboot project up to its reboot page."""
        program = self.start(setup=self.reboot_setup)
        self.click("Welcome", "Next >")
        self.click("Software license agreement", "Next >")
        self.click(COMPONENTS, "Next >")
        page = self.page("Reboot windows")
        # The page that ends the chain: Finish and the two choices (in the group box).
        self.assertEqual([text for text in visible_buttons(page) if text],
                         ["Finish", "Yes, I would like to reboot windows",
                          "No, I would not like to reboot windows"])
        return program

    def test_the_reboot_page_declined_restarts_nothing(self):
        program = self.reboot_page()
        self.click("Reboot windows", "No, I would not like to reboot windows")
        self.click("Reboot windows", "Finish")
        # No restart is tried (no message), and the run completes after the next start.
        self.assertEqual(program.wait(60).rc, exit_code(3010))
        self.assertIn("BrackwenUnfinished", self.registry.values(RUNONCE) or {})
        for name in PAYLOAD:
            self.assertTrue(os.path.exists(os.path.join(self.dest, name)), name)

    def test_the_reboot_page_accepted_restarts_windows(self):
        program = self.reboot_page()
        self.click("Reboot windows", "No, I would not like to reboot windows")
        self.click("Reboot windows", "Yes, I would like to reboot windows")
        self.click("Reboot windows", "Finish")
        # The engine tries the restart, which this Windows version refuses: it says so.
        box = self.wine.window("--class", "#32770")
        self.assertEqual([c.text for c in box.controls if c.cls == "Static" and c.text],
                         [NO_RESTART])
        clicked = self.wine.robot("click", "--class", "#32770", "--button", "OK")
        self.assertEqual(clicked.rc, 0, clicked)
        self.assertEqual(program.wait(60).rc, exit_code(3010))

    def test_the_language_page_switches_every_page_by_a_click_or_an_arrow_key(self):
        program = self.start(setup=self.language_setup)
        page = ("--title", "Select a language")
        # The first page: no Back; English, the current language, is preselected.
        self.assertEqual(visible_buttons(self.page("Select a language")), ["Next >", "Cancel"])
        self.wine.click_cell(page, 1, 0, LANGUAGE_CELL)  # French
        french = self.page("Choisissez une langue")
        self.assertEqual(visible_buttons(french), ["Suivant >", "Annuler"])
        # Down from French: an empty cell, nothing changes; left: German, at once.
        self.wine.robot("keys", "--title", "Choisissez une langue", "--keys", "{DOWN}")
        self.page("Choisissez une langue")
        self.wine.robot("keys", "--title", "Choisissez une langue", "--keys", "{LEFT}")
        self.assertEqual(visible_buttons(self.page("Sprache wählen")), ["Weiter >", "Abbrechen"])
        # The other pages, made before the choice, speak German too; Back returns to the
        # language page, German still selected.
        self.click("Sprache wählen", "Weiter >")
        welcome = self.page("Willkommen")
        self.assertEqual(visible_buttons(welcome), ["< Zurück", "Weiter >", "Abbrechen"])
        self.assertIn("Klicken Sie auf Weiter, um mit der Installation fortzufahren.",
                      [c.text for c in welcome.controls])
        self.click("Willkommen", "< Zurück")
        self.page("Sprache wählen")
        self.click("Sprache wählen", "Weiter >")
        self.click("Willkommen", "Weiter >")
        self.click("Software-Lizenzvertrag", "Weiter >")
        self.click("Zu installierende Komponenten wählen", "Weiter >")
        # The completion page, made after the choice, speaks it as well.
        self.assertEqual(visible_buttons(self.page("Setup abgeschlossen")), ["Fertig stellen"])
        self.click("Setup abgeschlossen", "Fertig stellen")
        self.assertEqual(program.wait(60).rc, 0)

    def test_the_users_language_is_preselected_when_offered(self):
        # A German system: its locale compiled into the work folder, nothing written to the host.
        locales = os.path.join(self.work, "locales")
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                        os.path.join(locales, "de_DE.UTF-8")], capture_output=True)
        program = self.wine.start(self.user_language_setup,
                                  "-s" + winetest.Wine.winpath(self.source),
                                  env={"LOCPATH": locales, "LC_ALL": "de_DE.UTF-8"})
        self.addCleanup(program.kill)
        self.assertEqual(visible_buttons(self.page("Sprache wählen")), ["Weiter >", "Abbrechen"])
        self.click("Sprache wählen", "Weiter >")
        self.click("Willkommen", "Abbrechen")
        self.click("Setup nicht abgeschlossen", "Fertig stellen")
        self.assertEqual(program.wait(60).rc, exit_code(1602))


if __name__ == "__main__":
    unittest.main()

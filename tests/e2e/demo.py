#!/usr/bin/env python3
"""The demo, Quillmore Notes, from the author's build to the user's uninstall.

Run by scripts/demo.sh, which prints every step, and by test_demo.py, which checks the state
before and after the uninstall. Under the test driver's Wine environment (WINEPREFIX, DISPLAY, a
running wineserver) and with BW_BUILD_DIR naming the 32-bit build tree:

  1. the author builds the distribution with one command: bwproject build demo.bwp DIR;
  2. the user starts DIR/setup.exe; the program it runs after the installation is read and closed;
  3. what was installed is read back: files, registry values, shortcuts, the Add/Remove entry;
  4. the user removes the product through Wine's list of installed programs, answering the
     uninstaller's question and its final message with the robot;
  5. what is left is read back.
"""

import os
import re
import struct
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

PRODUCT = "Quillmore Notes"
PROGRAM_TITLE = "Quillmore Notes 1.0"
FOLDER = r"C:\Program Files (x86)\Quillmore Notes"  # where it goes in a 64-bit prefix
REG = r"C:\windows\syswow64\reg.exe"  # the 32-bit view, as the setup program sees it
COMPANY_KEY = r"HKLM\SOFTWARE\Quillmore"
SETTINGS = COMPANY_KEY + r"\Quillmore Notes\1.0"
UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
MESSAGE_BOX = ("--class", "#32770")
UNINSTALLER = r"C:\windows\system32\uninstaller.exe"  # Wine's list of installed programs
# The install record's key and the parents it leaves empty are removed at the end of a run.
RECORDS = r"HKLM\SOFTWARE\Brackwen"
# The language page's grid: the cells' size at 96 DPI, and where the project's four languages
# stand in it (English, French / German, Japanese).
LANGUAGE_CELL = (140, 48)
FRENCH = (1, 0)
COMPONENTS = "Choisir les composants à installer"
START_MENU = "Choisir le dossier du menu Démarrer"
# The start-menu folder the user names on its page, in place of the product's name.
MENU_FOLDER = "Quillmore"
# The wizard as the user walks it: each page's title and the button pressed on it, or the
# language page's cell clicked. The user picks French; the pages speak French from then on. On
# the component page the user opens the program files to see the samples inside; on the
# start-menu folder page the user types the folder's name (TYPED).
WALK = [("Select a language", FRENCH), ("Choisissez une langue", "Suivant >"),
        ("Bienvenue", "Suivant >"), ("Contrat de licence du logiciel", "< Précédent"),
        ("Bienvenue", "Suivant >"), ("Contrat de licence du logiciel", "Suivant >"),
        (COMPONENTS, "Suivant >"), (START_MENU, "Suivant >"),
        ("Installation terminée", "Terminer")]
TYPED = {START_MENU: MENU_FOLDER}
# The page and button that start the installation, and the copy form that shows it then.
INSTALL_STARTS = (START_MENU, "Suivant >")
COPY_FORM = ("--title", "Copie des fichiers d'installation")


class DemoError(Exception):
    """A step of the demo did not do what it should; the message says what happened."""


class Demo:
    def __init__(self, wine, shots):
        self.wine = wine
        self.shots = shots
        self.drive_c = os.path.join(wine.prefix, "drive_c")

    # ---- Wine and Windows paths

    def linux(self, path):
        """The Linux path of a path on drive C: of the prefix."""
        if not path[:3].upper() == "C:\\":
            raise DemoError(f"{path} is not on drive C:")
        return os.path.join(self.drive_c, *path[3:].split("\\"))

    def reg_values(self, key):
        """The values of Key as {name: (type, data)}, or None when the key does not exist."""
        result = self.wine.run(REG, "query", key)
        if result.rc != 0:
            return None
        values = {}
        for line in result.out.splitlines():
            parts = line.strip().split("    ")
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
        return values

    def programs_folder(self):
        """The user's Programs folder of the Start menu, as the setup program finds it."""
        values = self.reg_values(SHELL_FOLDERS) or {}
        if "Programs" not in values:
            raise DemoError(f"{SHELL_FOLDERS} has no value Programs: {values}")
        return values["Programs"][1]

    # ---- The steps

    def build(self, project, out):
        """The author's one command; returns its Result and the self-extracting setup.exe."""
        result = self.wine.run("bwproject", "build", project, out, timeout=300)
        if result.rc != 0:
            raise DemoError(f"bwproject build failed: {result}")
        return result, os.path.join(out, "setup.exe")

    def install(self, setup, before=None):
        """Starts setup.exe as the user would and waits for its end; an unexpected message box is
        an error that quotes it. Then reads the window of the program started after the
        installation and closes it. Returns the setup's Result and that window. BEFORE: see
        walk_wizard."""
        # The user's Windows speaks English, whatever the host's locale: the wizard starts in the
        # user's language, and the walk below reads its titles.
        with self.wine.start(setup, env={"LC_ALL": "C.UTF-8"}) as program:
            try:
                self.walk_wizard(before)
                result = program.wait(180)
            except (winetest.WineTimeout, winetest.WineError) as e:
                raise DemoError(f"{e}\n{self.message_boxes()}") from None
        if result.rc != 0:
            raise DemoError(f"setup.exe failed: {result}\n{self.message_boxes()}")
        window = self.wine.window("--title", PROGRAM_TITLE)
        closed = self.wine.robot("close", "--title", PROGRAM_TITLE)
        gone = self.wine.robot("gone", "--title", PROGRAM_TITLE)
        if closed.rc != 0 or gone.rc != 0:
            raise DemoError(f"{PROGRAM_TITLE} did not close: {closed} {gone}")
        return result, window

    def walk_wizard(self, before=None):
        """Walks the wizard's pages as a user would: French on the language page, then Next,
        Back once, Next, ... Finish, with a screenshot of every page in SHOTS. BEFORE maps a
        page's title to what the user does there before the button (a function of the page's
        window). Returns the pages' titles in the order seen."""
        os.makedirs(self.shots, exist_ok=True)
        seen = []
        copying = None
        for title, action in WALK:
            window = self.wine.window("--title", title)
            seen.append(title)
            if title in TYPED:
                self.type_into(title, window, TYPED[title])
            if title == COMPONENTS:
                self.expand_group(title, window, "Program files")
            if before and title in before:
                before[title](window)
            self.shot(title, os.path.join(self.shots, f"{len(seen):02d}-{title}.png"))
            if isinstance(action, tuple):
                self.wine.click_cell(("--title", title), *action, LANGUAGE_CELL)
                continue
            if (title, action) == INSTALL_STARTS:
                # The copy form is up only while the files are extracted: the robot is waiting
                # for it before Next starts the installation, and takes its picture at once.
                copying = self.wine.start(self.wine.exe("robot"), "shot", *COPY_FORM, "--file",
                                          winetest.Wine.winpath(
                                              os.path.join(self.shots, "copy-form.png")))
            clicked = self.wine.robot("click", "--title", title, "--button", action)
            if clicked.rc != 0:
                raise DemoError(f"no {action} on the page {title}: {clicked}")
        if copying:
            shot = copying.wait(60)
            # A small payload is copied in a blink: the form may be gone before its picture.
            if shot.rc != 0 and "went away before its picture" not in shot.err:
                raise DemoError(f"the copy form was not seen during the installation: {shot}")
            if shot.rc != 0:
                print("   the copy form came and went too quickly for a picture")
                picture = os.path.join(self.shots, "copy-form.png")
                if os.path.exists(picture):
                    os.remove(picture)  # an earlier run's
        return seen

    def expand_group(self, title, window, group):
        """Selects Group in the tree of the page Title and opens it with the Right key, as a user
        who wants to see what is inside."""
        for _ in range(30):  # until the page is up and stays as listed
            trees = [i for i, c in enumerate(window.controls)
                     if c.cls == "SysTreeView32" and c.visible and c.items]
            if trees:
                selected = self.wine.robot("select", "--title", title, "--control", str(trees[0]),
                                           "--item", group, "--timeout", "1")
                if selected.rc == 0:
                    break
            window = self.wine.window("--title", title)
        opened = self.wine.robot("keys", "--title", title, "--keys", "{RIGHT}")
        if not trees or selected.rc != 0 or opened.rc != 0:
            raise DemoError(f"opening {group} on the page {title} failed: {window}")

    def type_into(self, title, window, text):
        """Types Text into the visible edit of the page Title (the chain's other pages, hidden,
        have edits of their own)."""
        for _ in range(30):  # until the page before has gone
            edits = [c for c in window.controls if c.cls == "Edit"]
            shown = [i for i, c in enumerate(edits) if c.visible]
            if len(shown) == 1:
                break
            window = self.wine.window("--title", title)
        if len(shown) != 1:
            raise DemoError(f"the page {title} shows {len(shown)} edits: {window}")
        typed = self.wine.robot("type", "--title", title, "--edit", str(shown[0]), "--text", text)
        if typed.rc != 0:
            raise DemoError(f"typing into the page {title} failed: {typed}")

    def shot(self, title, path):
        """Saves the picture of the window titled Title as a PNG, as the robot takes it."""
        saved = self.wine.robot("shot", "--title", title, "--file", winetest.Wine.winpath(path))
        if saved.rc != 0:
            raise DemoError(f"no picture of the page {title}: {saved}")

    def message_boxes(self):
        shown = self.wine.robot("list", *MESSAGE_BOX, "--timeout", "1")
        return shown.out if shown.rc == 0 else "(no message box)"

    def uninstall(self):
        """Removes the product as the user would: from Wine's list of installed programs, which
        runs the UninstallString; the uninstaller asks first and says what it did at its end.
        Returns the question and the final message."""
        with self.wine.start(UNINSTALLER, "--remove", PRODUCT) as remover:
            question = self.answer("Yes")
            message = self.answer("OK")
            result = remover.wait(120)
        if result.rc != 0:
            raise DemoError(f"Wine's uninstaller failed: {result}")
        return question, message

    def answer(self, button):
        """Reads the uninstaller's message box, clicks Button and returns the box's text."""
        box = self.wine.window(*MESSAGE_BOX)
        text = " ".join(c.text for c in box.controls if c.cls == "Static" and c.text)
        clicked = self.wine.robot("click", *MESSAGE_BOX, "--button", button)
        if clicked.rc != 0:
            raise DemoError(f"no {button} button in the message box: {clicked}")
        return text

    def wait_gone(self, path, timeout=60):
        """Waits for the uninstaller's removal of itself, which its copy does after it ends;
        True when Path is gone."""
        end = time.monotonic() + timeout
        while os.path.exists(path) and time.monotonic() < end:
            time.sleep(0.2)
        return not os.path.exists(path)

    # ---- What is installed

    def state(self):
        """Everything the product puts into Windows, as it stands now."""
        entry = self.reg_values(UNINSTALL)
        folder = (entry or {}).get("InstallLocation", ("", FOLDER))[1]
        menu = self.programs_folder() + "\\" + MENU_FOLDER
        return {
            "company key": self.reg_values(COMPANY_KEY) is not None,
            "folder": folder,
            "files": files_in(self.linux(folder)),
            "settings": self.reg_values(SETTINGS),
            "menu": menu,
            "shortcuts": self.shortcuts(self.linux(menu)),
            "uninstall": entry,
            "log": {name: self.reg_values(f"{UNINSTALL}\\{name}")
                    for name in ("Files", "RegistryKeys", "RegistryKeys\\RegistryKey1")},
            "records": self.reg_values(RECORDS),
        }

    def shortcuts(self, folder):
        """{name: what it starts} for the shortcuts in Folder, None when it does not exist."""
        if not os.path.isdir(folder):
            return None
        found = {}
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name.lower().endswith(".lnk"):
                found[name] = read_lnk(path)
            elif name.lower().endswith(".url"):
                with open(path, encoding="utf-8", errors="replace") as f:
                    found[name] = {"ini": f.read().strip().splitlines()}
            else:
                found[name] = {"file": os.path.getsize(path)}
        return found


def files_in(folder):
    """{relative path: size} of the files below Folder, None when it does not exist."""
    if not os.path.isdir(folder):
        return None
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder).replace(os.sep, "\\")] = os.path.getsize(path)
    return dict(sorted(found.items()))


def read_lnk(path):
    """The target, arguments and working directory of a shell link (.lnk) file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
        raise DemoError(f"{path} is not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    pos, link = 76, {}
    if flags & 0x1:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & 0x2:  # HasLinkInfo: the local base path
        size, header, _, _, base = struct.unpack_from("<5I", data, pos)
        if base:
            end = data.index(b"\0", pos + base)
            link["target"] = data[pos + base:end].decode("latin-1")
        pos += size
    unicode = flags & 0x80
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "directory"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            width = 2 if unicode else 1
            raw = data[pos + 2:pos + 2 + count * width]
            # Some writers count the terminating zero.
            link[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += 2 + count * width
    return {k: v for k, v in link.items() if k in ("target", "arguments", "directory")}


# ---- Printing, for the demo script

def print_state(state):
    print(f"-- Files in {state['folder']}")
    if state["files"] is None:
        print("   (the folder does not exist)")
    for name, size in (state["files"] or {}).items():
        print(f"   {name:<28} {size:>9} bytes")
    print(f"-- Registry values under {SETTINGS}")
    print_values(state["settings"])
    print(f"-- Shortcuts in {state['menu']}")
    if state["shortcuts"] is None:
        print("   (the folder does not exist)")
    for name, link in (state["shortcuts"] or {}).items():
        if "ini" in link:
            print(f"   {name}: " + " | ".join(link["ini"]))
        else:
            args = f" {link['arguments']}" if link.get("arguments") else ""
            print(f"   {name} -> {link.get('target', '?')}{args}")
            if link.get("directory"):
                print(f"   {'':<{len(name)}}    (in {link['directory']})")
    print(f"-- Add/Remove entry and uninstall log: {UNINSTALL}")
    print_values(state["uninstall"])
    for name, values in state["log"].items():
        if values is not None:
            print(f"   {name}:")
            print_values(values, "      ")
    print(f"-- The company's key {COMPANY_KEY}: " + ("there" if state["company key"] else "gone"))
    print(f"-- Install records under {RECORDS}: "
          + ("none" if state["records"] is None else str(state["records"])))


def natural(name):
    """Sorts File2 before File10."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def print_values(values, indent="   "):
    if values is None:
        print(f"{indent}(the key does not exist)")
        return
    for name, (kind, data) in sorted(values.items(), key=lambda item: natural(item[0])):
        print(f"{indent}{name:<22} {kind:<10} {data}")


def main():
    project = os.path.join(os.environ["BW_BUILD_DIR"], "examples", "demo", "demo.bwp")
    out = os.path.join(os.environ["BW_BUILD_DIR"], "examples", "demo", "distribution")
    shots = os.path.join(os.environ["BW_BUILD_DIR"], "examples", "demo", "screenshots")
    demo = Demo(winetest.Wine(), shots)
    print(f"\n== The author builds the distribution: bwproject build {project} {out}")
    result, setup = demo.build(project, out)
    print(result.out.rstrip())

    print(f"\n== The user starts {setup}")
    result, window = demo.install(setup)
    print(f"   pages walked: {' > '.join(title for title, _ in WALK)}")
    print(f"   start-menu folder named: {MENU_FOLDER}")
    print(f"   screenshots of the pages in {shots}")
    print(f"setup.exe ended with exit code {result.rc}; the program it started afterwards:")
    print(f"   window \"{window.title}\"")
    for control in window.controls:
        if control.cls == "Static":
            print(f"   status line: {control.text}")

    print("\n== What was installed")
    before = demo.state()
    print_state(before)

    print("\n== The user removes Quillmore Notes from the list of installed programs")
    question, message = demo.uninstall()
    print(f"   asked: {question}  -> Yes")
    print(f"   said:  {message}  -> OK")
    folder = demo.linux(before["folder"])
    demo.wait_gone(folder)

    print("\n== What is left")
    after = demo.state()
    print_state(after)
    left = [what for what, value in (("files", after["files"]), ("settings", after["settings"]),
                                     ("shortcuts", after["shortcuts"]),
                                     ("Add/Remove entry", after["uninstall"]))
            if value is not None]
    left += ["company key"] if after["company key"] else []
    print("\nNothing is left." if not left else f"\nLeft behind: {', '.join(left)}")
    return 0 if not left else 1


if __name__ == "__main__":
    sys.exit(main())

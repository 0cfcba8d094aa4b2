#!/usr/bin/env python3
"""System integration as a user meets it: a stamped setup program installs its files with the
uninstaller, the main program folder with a shortcut to the installed program, a registry key of
the project and the product's entry in the list of installed software; the uninstaller, started
as "QuietUninstallString" says, removes all of it again."""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from test_install_run import Registry  # noqa: E402

PRODUCT = "System Test"
LOG = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
KEY = "HKLM\\SOFTWARE\\Quillmore\\" + PRODUCT
DEST = "C:\\Program Files (x86)\\Quillmore\\" + PRODUCT
PROJECT = f"""object Form1: TForm1
  ApplicationTitle = 'System Test Installation'
  object Install1: TInstall
    DestDir = '\\Quillmore\\{PRODUCT}'
    AutoMaximizeWindow = False
    Information.CompanyName = 'Quillmore'
    Information.ProductName = '{PRODUCT}'
    Information.Version = '4.2'
  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
  end
  object psProgramMenu: TpsProgramMenu
  end
  object psObjectLink: TpsObjectLink
  end
  object psMainInstall: TpsMainInstall
  end
  object App: TInstallFile
    Container = Install1
    FileName = 'app.exe'
    DestName = 'app.exe'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = 0
  end
  object Uninstaller: TUninstallEXE
    Container = Install1
    FileName = 'uninstall.exe'
    DestName = 'uninstall.exe'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = 1
  end
  object MainGroup: TMainLinkGroup
    Container = Install1
    DestDir = '\\{PRODUCT}'
  end
  object AppLink: TInstallMainLink
    Container = MainGroup
    DestDirType = psContainerDestDir
    LinkName = 'App.lnk'
    Method = mtShellLinkInterface
    ObjectLink = App
    ObjectLocationType = psObjectLink
    Parameters = '-d %i'
  end
  object Settings: TInstallRegistry
    Container = Install1
    KeySpecifierType = ksProductName
    Entries = <
      item
        Ident = 'Path'
        PathSpecifier = psMainInstall
        Text = '%p\\app.exe'
      end
      item
        EntryType = retInteger
        Ident = 'Level'
        Integer = 3
      end>
  end
end
"""


class SystemIntegration(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.registry = Registry(cls.wine)
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-system-")
        cls.addClassCleanup(work.cleanup)
        project = os.path.join(work.name, "system.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(PROJECT)
        cls.setup = os.path.join(work.name, "setup.exe")
        stamped = cls.wine.run("bwproject", "stamp", project, cls.wine.exe("bwsetup"), cls.setup)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the test project failed: {stamped}")
        payload = os.path.join(work.name, "payload")
        cls.source = os.path.join(work.name, "source")
        os.makedirs(payload)
        os.makedirs(cls.source)
        shutil.copy(cls.wine.exe("bwsetup"), os.path.join(payload, "app.exe"))
        shutil.copy(cls.wine.exe("uninstall"), os.path.join(payload, "uninstall.exe"))
        archive = winetest.Wine.winpath(os.path.join(cls.source, "files.1"))
        for file_id, name in enumerate(["app.exe", "uninstall.exe"]):
            added = cls.wine.run("bwarc", "add", archive, name, "--id", file_id,
                                 *(["--append"] if file_id else []), cwd=payload)
            if added.rc != 0:
                raise winetest.WineError(f"making files.1 failed: {added}")

    def programs_folder(self):
        """The Programs folder of the Start menu, as the prefix's user has it."""
        users = os.path.join(self.wine.prefix, "drive_c", "users")
        for root, dirs, _ in os.walk(users):
            if root.endswith(os.path.join("Start Menu", "Programs")):
                return root
            dirs[:] = [d for d in dirs if d not in ("Temp", "Cache")]
        self.fail("no Programs folder in the prefix")

    def test_install_then_uninstall(self):
        for key in (LOG, KEY):
            self.registry.delete(key)
        folder = os.path.join(self.programs_folder(), PRODUCT)
        shutil.rmtree(folder, ignore_errors=True)
        result = self.wine.run(self.setup, "-s" + winetest.Wine.winpath(self.source), timeout=90)
        self.assertEqual(result.rc, 0, result)

        self.assertTrue(os.path.isfile(os.path.join(folder, "App.lnk")), os.listdir(folder))
        log = self.registry.values(LOG)
        uninstaller = DEST + "\\uninstall.exe"
        self.assertEqual(log["DisplayName"], PRODUCT)
        self.assertEqual(log["UninstallString"], f'"{uninstaller}" {PRODUCT}')
        self.assertEqual(log["QuietUninstallString"], f'"{uninstaller}" /S {PRODUCT}')
        self.assertEqual(log["DisplayVersion"], "4.2")
        self.assertEqual(log["Publisher"], "Quillmore")
        self.assertEqual(log["InstallLocation"], DEST)
        self.assertIn("EstimatedSize", log)
        settings = self.registry.values(KEY)
        self.assertEqual(settings, {"Path": DEST + "\\app.exe", "Level": "0x3"})

        removed = self.wine.run(uninstaller, "/S", PRODUCT, timeout=90)
        self.assertIn(removed.rc, (0,), removed)
        self.assertFalse(os.path.exists(os.path.join(folder, "App.lnk")))
        self.assertIsNone(self.registry.values(KEY))
        self.assertIsNone(self.registry.values(LOG))


if __name__ == "__main__":
    unittest.main()

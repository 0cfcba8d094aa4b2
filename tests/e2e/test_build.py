#!/usr/bin/env python3
"""Building a distribution as an author does: `bwproject build` stamps a project and runs the
setup program with -b, which writes setup.exe, setup.1 and files.1 into the build directory and
joins them into one self-extracting setup.exe. The files are read here by the archive format and
the extraction info block as documented, independently of the programs; the built setup.exe is
then run as a user would and installs the product. A second build of the same sources gives the
same bytes. The setup program's own build failures each end in a message box; through the author
tool they end on its standard error, with nothing left that looks like a distribution."""

import os
import re
import shutil
import struct
import sys
import tempfile
import time
import unittest
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

REG = r"C:\windows\syswow64\reg.exe"  # the 32-bit view, as the setup program sees it
RECORDS = r"HKLM\SOFTWARE\Brackwen"
TITLE = "Build Test Installation"
PRODUCT = "Build Test"
MESSAGE_BOX = ("--class", "#32770")
DEST = ("Program Files (x86)", "Quillmore", PRODUCT)
PAYLOAD = {"Readme.txt": b"read me\r\n", "Data.bin": bytes(range(256)) * 400,
           "Empty.txt": b""}
PRESETUP = ("Helper.txt", b"a file the loading program unpacks first\r\n")


def project_text(presetup, extra="", install_extra="", payload=PAYLOAD):
    files = "".join(f"""  object File{i}: TInstallFile
    Container = Install1
    IncludeFromDir = 'payload'
    FileName = '{name}'
    DestName = '{name}'
    ArchiveFileType = psContainerArchiveFile
    DestDirType = psContainerDestDir
    UniqueID = {i}
  end
""" for i, name in enumerate(payload))
    presetup_lines = f"    PresetupFiles = ('{presetup}')\n" if presetup else ""
    return f"""object Form1: TForm1
  ApplicationTitle = '{TITLE}'
  Caption = 'Build Test'
  object Install1: TInstall
    DestDir = '\\Quillmore\\{PRODUCT}'
    AutoMaximizeWindow = False
    Information.ProductName = '{PRODUCT}'
{presetup_lines}{install_extra}  end
  object psContainerArchiveFile: TpsContainerArchiveFile
  end
  object psContainerDestDir: TpsContainerDestDir
  end
{extra}{files}end
"""


def read(path):
    with open(path, "rb") as f:
        return f.read()


def exit_code(code):
    """A Windows exit code as the Linux side of Wine reports it: its low 8 bits."""
    return code & 0xFF


def archive_entries(data):
    """The files of a single-file archive, read by its documented layout: [(stored name,
    contents, file ID, header)] in header order."""
    count, spanned = struct.unpack_from("<iB", data, 0)
    assert spanned == 0, "a single-file archive"
    entries, position = [], 5
    for _ in range(count):
        header = data[position:position + 172]
        end, = struct.unpack_from("<i", header, 16)
        name = header[21:21 + header[20]].decode("latin-1")
        next_header, size, start, compressed = struct.unpack_from("<iiii", header, 124)
        file_id, = struct.unpack_from("<i", header, 144)
        assert start == position + 172 and end == start + compressed - 1 == next_header - 1
        contents = zlib.decompress(data[start:end + 1])
        assert len(contents) == size
        entries.append((name, contents, file_id, header))
        position = next_header
    assert position == len(data), "the chain of headers ends at the end of the archive"
    return entries


class Build(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-build-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        payload = os.path.join(cls.work, "payload")
        os.makedirs(payload)
        for name, data in [*PAYLOAD.items(), PRESETUP]:
            with open(os.path.join(payload, name), "wb") as f:
                f.write(data)
        cls.presetup = winetest.Wine.winpath(os.path.join(payload, PRESETUP[0]))
        cls.project = os.path.join(cls.work, "buildtest.bwp")
        with open(cls.project, "w", encoding="utf-8") as f:
            f.write(project_text(cls.presetup))
        cls.out = os.path.join(cls.work, "dist")
        cls.built = cls.build(cls.project, cls.out)

    @classmethod
    def build(cls, project, out):
        """Builds Project into Out with the author tool; the bytes of the three files."""
        result = cls.wine.run("bwproject", "build", project, out, timeout=180)
        if result.rc != 0:
            raise AssertionError(f"bwproject build failed: {result}")
        return {name: read(os.path.join(out, name)) for name in ("setup.exe", "setup.1",
                                                                 "files.1")}

    def test_setup_exe_is_the_loader_with_both_archives_and_the_block(self):
        loader = read(self.wine.exe("BrackwenLoadProgram"))
        setup1, files1, exe = (self.built[n] for n in ("setup.1", "files.1", "setup.exe"))
        self.assertEqual(exe[:len(loader)], loader)
        block = exe[-56:]
        self.assertEqual(block[:16], b"\x0eSELFEXTRACTING\x00")
        positions = struct.unpack_from("<4i", block, 16)
        first_files = len(loader) + len(setup1)
        self.assertEqual(positions, (len(loader), first_files - 1, first_files,
                                     first_files + len(files1) - 1))
        self.assertEqual(block[32:], bytes(24))
        self.assertEqual(len(exe), first_files + len(files1) + 56)
        self.assertEqual(exe[len(loader):first_files], setup1)
        self.assertEqual(exe[first_files:-56], files1)
        # Nothing but the distribution is left in the build directory.
        self.assertEqual(sorted(os.listdir(self.out)), ["files.1", "setup.1", "setup.exe"])

    def test_setup_1_holds_the_program_first_then_the_presetup_files(self):
        entries = archive_entries(self.built["setup.1"])
        self.assertEqual(len(entries), 2)
        program, helper = entries
        self.assertTrue(program[0].lower().endswith("\\~program\\buildtest.exe"), program[0])
        self.assertEqual(program[1][:2], b"MZ")
        self.assertEqual((helper[0], helper[1]), (self.presetup, PRESETUP[1]))

    def test_files_1_holds_the_project_files_under_their_ids(self):
        entries = archive_entries(self.built["files.1"])
        payload = winetest.Wine.winpath(os.path.join(self.work, "payload"))
        self.assertEqual([(name, data, file_id) for name, data, file_id, _ in entries],
                         [(payload + "\\" + name, data, i)
                          for i, (name, data) in enumerate(PAYLOAD.items())])

    def test_a_traditional_distribution_has_no_remote_file_list(self):
        found = [names for _, _, names in os.walk(self.out) if "filelist.lst" in names]
        self.assertEqual(found, [])

    def test_the_same_sources_build_the_same_bytes_and_file_times_count(self):
        # The first build moved away, the same project built into the same directory again.
        first = os.path.join(self.work, "first")
        shutil.copytree(self.out, first)
        self.addCleanup(shutil.rmtree, first)
        self.assertEqual(self.build(self.project, self.out), self.built)
        # A source file touched: its time is in the archive's header, so files.1 changes.
        data = os.path.join(self.work, "payload", "Data.bin")
        stat = os.stat(data)
        os.utime(data, (stat.st_atime, stat.st_mtime + 60))
        try:
            again = self.build(self.project, self.out)
        finally:
            os.utime(data, (stat.st_atime, stat.st_mtime))
        self.assertEqual(again["setup.1"], self.built["setup.1"])
        self.assertNotEqual(again["files.1"], self.built["files.1"])

    def test_the_built_setup_exe_installs_the_product(self):
        dest = os.path.join(self.wine.prefix, "drive_c", *DEST)
        shutil.rmtree(dest, ignore_errors=True)
        self.addCleanup(shutil.rmtree, dest, True)
        result = self.wine.run(os.path.join(self.out, "setup.exe"), timeout=120)
        self.assertEqual(result.rc, 0, result)
        self.assertEqual({name: read(os.path.join(dest, name)) for name in os.listdir(dest)},
                         PAYLOAD)


class WebBuild(unittest.TestCase):
    """dtWeb: the files go into the net archives, listed in the remote file list."""

    def test_the_remote_file_list_has_a_record_of_72_bytes_for_each_file(self):
        wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-webbuild-")
        self.addCleanup(work.cleanup)
        payload = os.path.join(work.name, "payload")
        os.makedirs(payload)
        for name, data in PAYLOAD.items():
            with open(os.path.join(payload, name), "wb") as f:
                f.write(data)
        project = os.path.join(work.name, "web.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(project_text("", extra="""  object Web: TNetLocation
    LoginInformation.Hostname = '127.0.0.1'
    LoginInformation.Directory = 'product'
  end
""", install_extra="    NetLocation = Web\n    DistributeType = dtWeb\n"))
        out = os.path.join(work.name, "dist")
        result = wine.run("bwproject", "build", project, out, timeout=180)
        self.assertEqual(result.rc, 0, result)
        net = os.path.join(out, "127.0.0.1", "product")
        listing = read(os.path.join(net, "filelist.lst"))
        count, = struct.unpack_from("<i", listing, 0)
        self.assertEqual((count, len(listing)), (len(PAYLOAD), 4 + 72 * len(PAYLOAD)))
        for i, (name, data) in enumerate(PAYLOAD.items()):
            with self.subTest(name):
                record = listing[4 + 72 * i:4 + 72 * (i + 1)]
                size, date = struct.unpack_from("<id", record, 0)
                mtime = os.stat(os.path.join(payload, name)).st_mtime
                local = mtime + time.localtime(mtime).tm_gmtoff
                self.assertEqual(size, len(data))
                self.assertAlmostEqual(date, local / 86400 + 25569, delta=2.5 / 86400)
                self.assertEqual(record[12:52], f"File{i}".encode().ljust(40, b"\0"))
                self.assertEqual(record[52:], bytes(20))  # no version resource
        # Every file travels in the engine's net archive; files.1 has none.
        entries = archive_entries(read(os.path.join(net, "Install1.1")))
        self.assertEqual([e[1] for e in entries], list(PAYLOAD.values()))
        self.assertFalse(os.path.exists(os.path.join(out, "files.1")))
        # Without files.1 the block names none.
        self.assertEqual(struct.unpack_from("<2i", read(os.path.join(out, "setup.exe"))[-56:], 24),
                         (0, 0))


class AuthorToolFailures(unittest.TestCase):
    """`bwproject build` of projects that cannot be built: the reason on standard error, exit
    code 1, no message box (with a display or without), and the build directory as it was."""

    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-authorfail-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        payload = os.path.join(cls.work, "payload")
        os.makedirs(payload)
        for name, data in PAYLOAD.items():
            if name != "Data.bin":  # the missing source of the case "missing"
                with open(os.path.join(payload, name), "wb") as f:
                    f.write(data)

    def build(self, name, text, display=True):
        project = os.path.join(self.work, name + ".bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(text)
        out = os.path.join(self.work, name + "-dist")
        env = None if display else {"DISPLAY": ""}
        return self.wine.run("bwproject", "build", project, out, timeout=180, env=env), out

    def test_each_failure_is_told_on_standard_error_and_leaves_no_distribution(self):
        no_engine = """object Form1: TForm1
  ApplicationTitle = 'No Engine'
end
"""
        cases = [
            ("missing", project_text(""), True, "Data.bin"),
            ("nodisplay", project_text(""), False, "Data.bin"),
            ("nofiles", project_text("", payload={}), True,
             "The project has no files to install: its distribution would install nothing. "
             "Add a TInstallFile to the project"),
            ("noengine", no_engine, True, "has no TInstall component: there is nothing to build"),
        ]
        for name, text, display, reason in cases:
            with self.subTest(name):
                self.wine.run(REG, "delete", RECORDS, "/f")
                result, out = self.build(name, text, display)
                self.assertEqual(result.rc, 1, result)
                self.assertIn(reason, result.err)
                self.assertFalse(os.path.exists(out), "no distribution, not even its folder")
                records = self.wine.run(REG, "query", RECORDS)
                self.assertNotEqual(records.rc, 0, f"no install record: {records}")

    def test_a_good_build_replaces_the_last_one_and_a_failed_one_keeps_it(self):
        good, out = self.build("again", project_text("", payload={"Readme.txt": b""}))
        self.assertEqual(good.rc, 0, good)
        first = read(os.path.join(out, "setup.exe"))
        with open(os.path.join(self.work, "again.bwp"), "w", encoding="utf-8") as f:
            f.write(project_text(""))  # now with the missing Data.bin
        failed = self.wine.run("bwproject", "build", os.path.join(self.work, "again.bwp"), out,
                               timeout=180)
        self.assertEqual(failed.rc, 1, failed)
        self.assertEqual(sorted(os.listdir(out)), ["files.1", "setup.1", "setup.exe"])
        self.assertEqual(read(os.path.join(out, "setup.exe")), first)


class BuildFailures(unittest.TestCase):
    """The stamped setup program run with -b from a folder set up for each case."""

    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-buildfail-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        project = os.path.join(cls.work, "fail.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(project_text(""))
        os.makedirs(os.path.join(cls.work, "payload"))
        for name, data in PAYLOAD.items():
            with open(os.path.join(cls.work, "payload", name), "wb") as f:
                f.write(data)
        cls.program = os.path.join(cls.work, "fail.exe")
        stamped = cls.wine.run("bwproject", "stamp", project, cls.wine.exe("bwsetup"),
                               cls.program)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the test project failed: {stamped}")

    def folder(self, name, build_inf=None, toolkit=()):
        """A folder holding the stamped program, BUILD.INF with the given text (none: no file)
        and the named files of the toolkit folder."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        program = os.path.join(folder, "fail.exe")
        shutil.copyfile(self.program, program)
        if build_inf is not None:
            with open(os.path.join(folder, "BUILD.INF"), "w", newline="") as f:
                f.write(build_inf)
        toolkit_dir = os.path.dirname(self.wine.exe("bwsetup"))
        for file in toolkit:
            shutil.copyfile(os.path.join(toolkit_dir, file), os.path.join(folder, file))
        return folder, program

    def message_of_run(self, program, *args):
        """Runs the program, reads its message box, answers OK; the text and the exit code."""
        run = self.wine.start(program, *args)
        self.addCleanup(run.kill)
        box = self.wine.window(*MESSAGE_BOX)
        self.assertEqual(box.title, TITLE)
        texts = [c.text for c in box.controls if c.cls == "Static" and c.text]
        self.assertEqual(self.wine.robot("click", *MESSAGE_BOX, "--button", "OK").rc, 0)
        return texts, run.wait(30).rc

    def test_each_failure_names_its_cause(self):
        win = winetest.Wine.winpath
        both = ("B32V35.TXT", "BrackwenLoadProgram.exe")
        blocked = os.path.join(self.work, "blocked")
        os.makedirs(os.path.join(blocked, "setup.exe"))  # a folder where the copy must go
        cases = [
            ("empty", "", (), lambda d: "Must be 1 line in BUILD.INF. This line should specify "
                                        "the build directory"),
            ("notoolkit", win(self.work) + "\\out1\r\n", (),
             lambda d: "The HKEY_LOCAL_MACHINE | \\Software\\Quillmore\\B32V35 key in the "
                       "registry is either missing or points to an invalid Brackwen directory"),
            ("noloader", win(self.work) + "\\out2\r\n", both[:1],
             lambda d: f"The loader program {win(d)}\\BrackwenLoadProgram.exe was not found"),
            # Built beside its place, the distribution cannot be moved there.
            ("blockedmove", win(blocked) + "\r\n", both,
             lambda d: re.escape(f"Cannot put the built {win(blocked)}\\~build") +
                       r"\d+\.tmp\\setup\.exe" +
                       re.escape(f" into place: {win(blocked)}\\setup.exe is in the way")),
        ]
        for name, inf, toolkit, message in cases:
            with self.subTest(name):
                folder, program = self.folder(name, inf, toolkit)
                texts, rc = self.message_of_run(program, "-b")
                self.assertEqual(len(texts), 1, texts)
                if name == "blockedmove":
                    self.assertRegex(texts[0], "^" + message(folder) + "$")
                else:
                    self.assertEqual(texts, [message(folder)])
                self.assertEqual(rc, 1)
        # The failed build took its unfinished files with it.
        self.assertEqual(os.listdir(blocked), ["setup.exe"])

    def test_a_blank_first_line_builds_into_the_current_directory(self):
        folder, program = self.folder("blank", "\r\n",
                                      ("B32V35.TXT", "BrackwenLoadProgram.exe"))
        current = os.path.join(self.work, "current")
        os.makedirs(current)
        result = self.wine.run(program, "-b", cwd=current, timeout=120)
        self.assertEqual(result.rc, 0, result)
        self.assertEqual(sorted(os.listdir(current)), ["files.1", "setup.1", "setup.exe"])

    def test_a_project_without_engine_refuses_to_build(self):
        project = os.path.join(self.work, "noengine.bwp")
        with open(project, "w", encoding="utf-8") as f:
            f.write(f"object Form1: TForm1\n  ApplicationTitle = '{TITLE}'\nend\n")
        program = os.path.join(self.work, "noengine.exe")
        stamped = self.wine.run("bwproject", "stamp", project, self.wine.exe("bwsetup"), program)
        self.assertEqual(stamped.rc, 0, stamped)
        texts, rc = self.message_of_run(program, "-b")
        self.assertEqual(texts, ["This setup program's project has no TInstall component: there "
                                 "is nothing to build"])
        self.assertEqual(rc, 1)

    def test_an_extraction_info_block_that_cannot_be_read_is_named(self):
        # A floppy transfer (-f) and an installation (-e alone) read the block alike: a file too
        # short for one, and one whose last 56 bytes lack the block's mark.
        cases = [("short", b"MZ" + bytes(50), "-f", 1), ("unmarked", b"MZ" + bytes(200), "-f", 1),
                 ("install", b"MZ" + bytes(200), None, 1603)]
        for name, data, switch, code in cases:
            with self.subTest(name):
                folder, program = self.folder(name)
                with open(os.path.join(folder, name + ".exe"), "wb") as f:
                    f.write(data)
                texts, rc = self.message_of_run(program, *([switch] if switch else []),
                                                "-s" + winetest.Wine.winpath(folder),
                                                f"-e{name}.exe")
                self.assertEqual(texts, ["Could not read the extraction info from the archive "
                                         f"file {winetest.Wine.winpath(folder)}\\{name}.exe when "
                                         "trying to find the correct offset into the self "
                                         "extracting file"])
                self.assertEqual(rc, exit_code(code))
        # The failed installation kept its record for a next run; this test has none.
        self.wine.run(REG, "delete", RECORDS, "/f")


if __name__ == "__main__":
    unittest.main()

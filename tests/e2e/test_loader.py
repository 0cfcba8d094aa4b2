#!/usr/bin/env python3
"""The loading program as a user meets it: a distribution's setup.exe, with setup.1 beside it or
appended to it, unpacks the install program and its pre-setup file into a private directory under
the user's temporary folder (here under a profile named Jürgen), starts it there with -s, -e, -c
and -f, and ends with its exit code; a missing or damaged setup.1 is reported in a message box that
names the file. The install program is a probe that writes how it was started. Damaged archives
are made by writing over fields of a real one: its header block (the file count, the Spanned
byte), the 172-byte file headers (stored name, positions, sizes) and the zlib streams."""

import os
import shutil
import struct
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

MESSAGE_BOX = ("--class", "#32770")
INSTALL_PROGRAM = "bwsetup.exe"
PRESETUP_FILE = "exitcode.txt"
LOADER_FAILURE = 1603
# The files' last-write time as stored, a local time in 2-second steps, and as the probe reports
# the unpacked files' one.
DATE = (2004, 5, 6, 7, 8, 10)
DATE_TEXT = "2004-05-06 07:08:10"
HEADER_BLOCK = 5  # the file count and the Spanned byte
HEADER = 172  # a file header; its fields' offsets:
NAME, NEXT_HEADER, UNCOMPRESSED, DATA_START, COMPRESSED, END_POSITION = 20, 124, 128, 132, 136, 16


def header_offsets(setup1):
    """Where setup.1's file headers lie, in their order."""
    offsets, at = [], HEADER_BLOCK
    for _ in range(struct.unpack_from("<i", setup1)[0]):
        offsets.append(at)
        at = struct.unpack_from("<i", setup1, at + NEXT_HEADER)[0]
    return offsets


def patched(data, *changes):
    """Data with each (offset, bytes) of Changes written over it."""
    data = bytearray(data)
    for offset, value in changes:
        data[offset:offset + len(value)] = value
    return bytes(data)


def added(data, offset, delta):
    """The change that adds Delta to the 32-bit integer at Offset of Data."""
    return offset, struct.pack("<i", struct.unpack_from("<i", data, offset)[0] + delta)


def stored_name(name):
    """A header's name field: its length byte and its Windows-1252 bytes."""
    return bytes([len(name)]) + name.encode("cp1252")


def extraction_info(setup1_first, setup1_last, files1_first, files1_last):
    """The 56 bytes that end a self-extracting setup.exe."""
    return struct.pack("<B14sB4i24x", 14, b"SELFEXTRACTING", 0, setup1_first, setup1_last,
                       files1_first, files1_last)


class LoadingProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-loader-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        cls.loader = cls.wine.exe("BrackwenLoadProgram")
        cls.probe = cls.wine.exe("loader_probe")
        cls.temp = os.path.join(cls.work, "Users", "Jürgen", "Temp")
        os.makedirs(cls.temp)
        cls.report = os.path.join(cls.work, "report.txt")
        cls.exit_code_file = os.path.join(cls.work, "exitcode.txt")
        cls.env = {"BW_PROBE_REPORT": winetest.Wine.winpath(cls.report)}
        cls.count = 0

    def setup1(self, exit_code, prefix="", files=(INSTALL_PROGRAM, PRESETUP_FILE)):
        """A new setup.1 holding the probe as the install program, then the pre-setup file that
        tells the probe its exit code (in the order of Files); its bytes. The files are added
        under Prefix followed by their names, which is how the archive stores them."""
        LoadingProgram.count += 1
        staging = os.path.join(self.work, f"staging{self.count}")
        os.makedirs(os.path.join(staging, "sub"))
        shutil.copy(self.probe, os.path.join(staging, INSTALL_PROGRAM))
        with open(os.path.join(staging, PRESETUP_FILE), "w") as f:
            f.write(str(exit_code))
        date = time.mktime(DATE + (0, 0, -1))
        for file in (INSTALL_PROGRAM, PRESETUP_FILE):
            os.utime(os.path.join(staging, file), (date, date))
        cwd = os.path.join(staging, "sub") if prefix.startswith("..") else staging
        added = self.wine.run("bwarc", "add", "setup.1", *(prefix + file for file in files),
                              cwd=cwd)
        self.assertEqual(added.rc, 0, added)
        with open(os.path.join(cwd, "setup.1"), "rb") as f:
            return f.read()

    def distribution(self, name, setup1=None, appended=None, block=None):
        """A directory with setup.exe: a plain copy of the loader with setup.1 beside it, or with
        Appended (setup.1 and files.1 bytes) and the extraction info block after it."""
        dist = os.path.join(self.work, name)
        os.makedirs(dist)
        setup_exe = os.path.join(dist, "setup.exe")
        shutil.copy(self.loader, setup_exe)
        if setup1 is not None:
            with open(os.path.join(dist, "setup.1"), "wb") as f:
                f.write(setup1)
        if appended is not None:
            setup1_bytes, files1_bytes = appended
            start = os.path.getsize(setup_exe)
            with open(setup_exe, "ab") as f:
                f.write(setup1_bytes + files1_bytes)
                f.write(block or extraction_info(
                    start, start + len(setup1_bytes) - 1, start + len(setup1_bytes),
                    start + len(setup1_bytes) + len(files1_bytes) - 1))
        return dist, setup_exe

    def start_setup(self, setup_exe, *args):
        """Starts setup.exe as the user whose temporary folder is under the profile Jürgen.
        Wine takes TEMP and TMP from the registry, not from the Linux environment, so a command
        interpreter sets them for setup.exe; it also writes setup.exe's whole exit code, of
        which Linux sees only the low 8 bits."""
        for file in (self.report, self.exit_code_file):
            if os.path.exists(file):
                os.remove(file)
        temp = winetest.Wine.winpath(self.temp)
        return self.wine.start("C:\\windows\\system32\\cmd.exe", "/v:on", "/c",
                               "set", f"TEMP={temp}&&", "set", f"TMP={temp}&&",
                               winetest.Wine.winpath(setup_exe), *args, "&", "echo",
                               f"!ERRORLEVEL!>{winetest.Wine.winpath(self.exit_code_file)}",
                               env=self.env)

    def exit_code(self, program):
        """Waits for the program that start_setup started and answers setup.exe's exit code."""
        program.wait(60)
        with open(self.exit_code_file) as f:
            return int(f.read())

    def run_setup(self, setup_exe, *args):
        """Runs setup.exe to its end; its exit code and the probe's report as (key, value)
        pairs, or None when the probe did not run."""
        code = self.exit_code(self.start_setup(setup_exe, *args))
        if not os.path.exists(self.report):
            return code, None
        with open(self.report, encoding="utf-8") as f:
            return code, [tuple(line.split(": ", 1)) for line in f.read().splitlines()]

    def assert_started_in_private_directory(self, report):
        values = dict(report)
        temp = winetest.Wine.winpath(self.temp)
        cwd = values["cwd"]
        self.assertEqual(cwd.rsplit("\\", 1)[0].lower(), temp.lower(), report)
        self.assertEqual(values["exe"], cwd + "\\" + INSTALL_PROGRAM)
        self.assertEqual(sorted(v for k, v in report if k == "file"),
                         sorted([INSTALL_PROGRAM, PRESETUP_FILE]))
        self.assertEqual(sorted(v for k, v in report if k == "date"),
                         sorted(f"{file} {DATE_TEXT}" for file in (INSTALL_PROGRAM, PRESETUP_FILE)),
                         "each file has its stored date")
        return cwd

    def test_starts_the_install_program_with_the_contract_arguments(self):
        files1 = b"files.1 stands here"
        cases = [
            # name, setup.1 beside or appended, arguments to setup.exe, exit code, -e, -f,
            # the stored names' prefix, the stored names written over the headers' ones
            ("beside", False, (), 7, False, False, "", None),
            ("Café Setup Jürgen", False, (), 3010, False, False, "", None),
            ("self extracting", True, (), 1602, True, False, "", None),
            ("Ärger mit Leerzeichen", True, (), 0, True, False, "", None),
            ("to disk", True, ("*TODISK",), 5, True, True, "", None),
            ("to disk beside", False, ("*todisk",), 6, False, True, "", None),
            ("stored paths lead upwards", False, (), 8, False, False, "..\\", None),
            ("stored names with drives and folders", True, (), 4, True, False, "",
             ("C:\\Setup\\" + INSTALL_PROGRAM, "D:sub/" + PRESETUP_FILE)),
        ]
        directories = set()
        for name, appended, args, code, self_extracting, to_disk, prefix, names in cases:
            with self.subTest(name=name):
                setup1 = self.setup1(code, prefix)
                if names:
                    setup1 = patched(setup1, *((at + NAME, stored_name(n))
                                               for at, n in zip(header_offsets(setup1), names)))
                dist, setup_exe = (self.distribution(name, appended=(setup1, files1))
                                   if appended else self.distribution(name, setup1=setup1))
                exit_code, report = self.run_setup(setup_exe, *args)
                self.assertIsNotNone(report, "the install program did not run")
                self.assertEqual(exit_code, code)
                expected = ["-s" + winetest.Wine.winpath(dist)]
                if self_extracting:
                    expected.append("-esetup.exe")
                expected.append("-c")
                if to_disk:
                    expected.append("-f")
                self.assertEqual([v for k, v in report if k == "arg"], expected)
                directories.add(self.assert_started_in_private_directory(report))
        self.assertEqual(len(directories), len(cases), "each run has a directory of its own")

    def test_a_missing_or_damaged_setup_1_is_named_in_a_message_box(self):
        setup1 = self.setup1(9)
        first, last = header_offsets(setup1)
        first_data = first + HEADER  # the first file's zlib stream: 2 header bytes, then deflate
        first_end = struct.unpack_from("<i", setup1, first + END_POSITION)[0]
        bad_data = bytearray(setup1)
        bad_data[first_data + 2:first_data + 40] = b"\xff" * 38
        bad_count = struct.pack("<i", 1000) + setup1[4:]
        # The first stream's header asking for a preset dictionary, its check bits made right
        # again.
        needs_dictionary = bytearray(setup1)
        flags = (needs_dictionary[first_data + 1] | 0x20) & 0xE0
        needs_dictionary[first_data + 1] = flags + (
            31 - (needs_dictionary[first_data] * 256 + flags) % 31) % 31

        def changed(*changes):
            return patched(setup1, *changes)

        def named(name, header=first):
            return changed((header + NAME, stored_name(name)))
        cases = [
            # name, setup.1 beside, appended, block, the file the message names (None: one
            # unpacked), and what else it shows
            ("missing", None, None, None, "setup.1"),
            ("truncated", setup1[:len(setup1) // 2], None, None, "setup.1"),
            ("bad deflate", bytes(bad_data), None, None, "setup.1"),
            ("a stream that asks for a preset dictionary", bytes(needs_dictionary), None, None,
             "setup.1"),
            ("more headers than the file holds", bad_count, None, None, "setup.1"),
            ("an unpacked size the data does not have",
             changed(added(setup1, first + UNCOMPRESSED, 1)), None, None, "setup.1"),
            ("an unpacked size smaller than the data",
             changed(added(setup1, first + UNCOMPRESSED, -1)), None, None, "setup.1"),
            ("a compressed size that does not fit its header",
             changed(added(setup1, first + COMPRESSED, 1)), None, None, "setup.1"),
            ("bytes after a file's compressed data",
             changed(*(added(setup1, last + field, 1)
                       for field in (COMPRESSED, END_POSITION, NEXT_HEADER))) + b"\0",
             None, None, "setup.1"),
            ("data before the archive", changed((first + DATA_START, struct.pack("<i", -10))),
             None, None, "setup.1"),
            ("a wrong check value", changed(added(setup1, first_end - 3, 1)), None, None,
             "setup.1"),
            ("a zlib header with wrong check bits", changed(added(setup1, first_data + 1, 1)), None,
             None, "setup.1"),
            ("a spanned archive", changed((4, b"\1")), None, None, "setup.1"),
            ("no files", changed((0, struct.pack("<i", 0))), None, None, "setup.1"),
            ("a header that names itself as the next",
             changed((first + NEXT_HEADER, struct.pack("<i", first))), None, None, "setup.1"),
            ("a header that names a next one beyond the archive",
             changed(added(setup1, last + NEXT_HEADER, 1)), None, None, "setup.1"),
            ("appended, one header more than setup.1 holds",
             None, (changed(added(setup1, 0, 1)), b"files.1 stands here" * 20), None,
             "setup.exe"),
            ("a stored name that is the parent folder", named("sub\\.. "), None, None,
             "setup.1"),
            ("a stored name that is the folder itself", named("."), None, None, "setup.1"),
            ("a stored name that ends in a folder", named("sub\\"), None, None, "setup.1"),
            ("a stored name of blanks", named("   "), None, None, "setup.1"),
        ] + [
            # The pre-setup file named after a device: it would be "unpacked" into the device.
            (f"a device's name {label}", named(device, last), None, None, "setup.1",
             f"named after the device {segment} and cannot be unpacked")
            for label, device, segment in (
                ("NUL", "NUL", "NUL"), ("con", "con", "con"), ("COM1", "COM1", "COM1"),
                ("AUX.txt", "AUX.txt", "AUX.txt"), ("lpt1 .log", "lpt1 .log", "lpt1 .log"),
                ("in a folder", "sub\\Nul\\" + PRESETUP_FILE, "Nul"))
        ] + [
            # Shown escaped in the message that names the file it could not create.
            ("a stored name with control characters", named("a\nb\x1b.txt"), None, None, None,
             "Cannot create the file ", "\\a\\x0ab\\x1b.txt."),
            ("appended bad deflate", None, (bytes(bad_data), b""), None, "setup.exe"),
            ("the first file is not a program",
             self.setup1(9, files=(PRESETUP_FILE, INSTALL_PROGRAM)), None, None, "setup.1"),
            ("block outside the file", None, (setup1, b""),
             extraction_info(100, 10 ** 8, 0, 0), "setup.exe"),
        ]
        for name, beside, appended, block, named, *shown in cases:
            with self.subTest(name=name):
                dist, setup_exe = self.distribution("damaged " + name, setup1=beside,
                                                    appended=appended, block=block)
                before = sorted(os.listdir(self.temp))
                program = self.start_setup(setup_exe)
                self.addCleanup(program.kill)
                box = self.wine.window(*MESSAGE_BOX)
                self.assertEqual(box.title, "Setup")
                texts = " ".join(c.text for c in box.controls if c.cls == "Static" and c.text)
                if named:
                    self.assertIn(winetest.Wine.winpath(os.path.join(dist, named)), texts)
                for text in shown:
                    self.assertIn(text, texts)
                clicked = self.wine.robot("click", *MESSAGE_BOX, "--button", "OK")
                self.assertEqual(clicked.rc, 0, clicked)
                self.assertEqual(self.exit_code(program), LOADER_FAILURE)
                self.assertFalse(os.path.exists(self.report), "the install program ran")
                self.assertEqual(sorted(os.listdir(self.temp)), before,
                                 "nothing is left in the temporary folder")


if __name__ == "__main__":
    unittest.main()

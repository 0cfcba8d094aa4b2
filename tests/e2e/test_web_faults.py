#!/usr/bin/env python3
"""A web installation whose server misbehaves leaves the machine as it was. The distribution is
built with the author tool and served by a small HTTP server of this test on a free port of
127.0.0.1; for each fault (damaged data, a redirect loop, a body without end or length, a server
that stalls) a real installation fails with a message that names the server, a listing of the
prefix taken before the run equals one taken after it, and the next run, served well, fetches the
archive again and installs the product. Closing the main window while the archive arrives cancels
the run, which is taken back too.

The server answers every request in bounded time and stops with the test.
"""

import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from test_install_run import REG, Registry, exit_code  # noqa: E402
from test_rollback import (COMPANY_KEY, DEST, PAYLOAD, PRODUCT, PROJECT, TITLE,  # noqa: E402
                           MachineListing)

ARCHIVE = "Install1.1"  # the engine's net archive, named after the engine
TIMEOUT = 3  # the location's TimeoutSeconds: a stalled server is given up quickly
WEB = """  object Web: TNetLocation
    LoginInformation.Hostname = '127.0.0.1'
    LoginInformation.Port = {port}
    LoginInformation.Directory = 'product'
    TimeoutSeconds = {timeout}
  end
"""


class FaultyServer(http.server.ThreadingHTTPServer):
    """Serves the folder Root; the archive as Fault says. Every answer ends within a bound of
    bytes and seconds, and the whole server ends with the test."""

    daemon_threads = True
    longest = 20  # seconds any answer may take
    most = 64 << 20  # bytes an endless body sends at most

    def __init__(self, root):
        super().__init__(("127.0.0.1", 0), FaultyHandler)
        self.root = root
        self.fault = None
        self.requests = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.serve_forever, kwargs={"poll_interval": 0.1},
                                       daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.shutdown()
        self.server_close()


class FaultyHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        server.requests.append(self.path)
        path = os.path.join(server.root, *self.path.lstrip("/").split("/"))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        fault = server.fault if self.path.endswith("/" + ARCHIVE) else None
        if fault == "loop":
            self.send_response(302)
            self.send_header("Location", self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif fault == "stall":
            # Nothing at all until the client gives up (or the bound runs out).
            server.stopping.wait(server.longest)
        elif fault == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            start, sent = time.monotonic(), 0
            block = bytes(65536)
            try:
                while (sent < server.most and time.monotonic() - start < server.longest
                       and not server.stopping.is_set()):
                    self.wfile.write(block)
                    sent += len(block)
            except OSError:
                pass  # the client hung up, as it should
        elif fault == "slow":
            # Whole and good, but a block at a time: the user has time to close the window.
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            start = time.monotonic()
            try:
                for at in range(0, len(data), 4096):
                    if server.stopping.wait(0.1) or time.monotonic() - start > server.longest:
                        break
                    self.wfile.write(data[at:at + 4096])
            except OSError:
                pass  # the client hung up, as it should
        else:
            if fault == "damaged":
                # Inside the data of Data.bin, after Readme.txt: a file is installed first.
                data = bytearray(data)
                data[len(data) // 2:len(data) // 2 + 64] = b"\xff" * 64
            elif fault == "garbage":
                data = bytes(range(251)) * (len(data) // 251) + bytes(len(data) % 251)
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(bytes(data))


class WebFaults(MachineListing):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        cls.registry = Registry(cls.wine)
        cls.company_key_was_there = cls.wine.run(REG, "query", COMPANY_KEY).rc == 0
        cls.dest = os.path.join(cls.wine.prefix, "drive_c", *DEST)
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-webfaults-")
        cls.addClassCleanup(work.cleanup)
        payload = os.path.join(work.name, "payload")
        os.makedirs(payload)
        for name, data in PAYLOAD.items():
            with open(os.path.join(payload, name), "wb") as f:
                f.write(data)
        shutil.copy(cls.wine.exe("uninstall"), os.path.join(payload, "uninstall.exe"))
        out = os.path.join(work.name, "dist")
        cls.server = FaultyServer(os.path.join(out, "127.0.0.1"))
        cls.addClassCleanup(cls.server.stop)
        project = os.path.join(work.name, "web.bwp")
        text = PROJECT.format(title=TITLE, product=PRODUCT, broken="")
        text = text.replace("    FileName = '", "    IncludeFromDir = 'payload'\n    FileName = '")
        text = text.replace("    AutoMaximizeWindow = False\n", "    AutoMaximizeWindow = False\n"
                            "    NetLocation = Web\n    DistributeType = dtWeb\n")
        text = text.replace("  object psContainerArchiveFile:",
                            WEB.format(port=cls.server.server_address[1], timeout=TIMEOUT) +
                            "  object psContainerArchiveFile:")
        with open(project, "w", encoding="utf-8") as f:
            f.write(text)
        built = cls.wine.run("bwproject", "build", project, out, timeout=300)
        if built.rc != 0:
            raise winetest.WineError(f"building the web distribution failed: {built}")
        served = os.path.join(out, "127.0.0.1", "product")
        if sorted(os.listdir(served)) != [ARCHIVE, "filelist.lst"]:
            raise winetest.WineError(f"the build served {os.listdir(served)}")
        cls.source = "-s" + winetest.Wine.winpath(out)
        cls.setup = os.path.join(work.name, "setup", "setup.exe")
        os.makedirs(os.path.dirname(cls.setup))
        stamped = cls.wine.run("bwproject", "stamp", project, cls.wine.exe("bwsetup"), cls.setup)
        if stamped.rc != 0:
            raise winetest.WineError(f"stamping the test project failed: {stamped}")

    @classmethod
    def tearDownClass(cls):
        cls.remove_product(cls.company_key_was_there)

    def setUp(self):
        self.clean_product()

    def fetches(self):
        return sum(1 for r in self.server.requests if r.endswith("/" + ARCHIVE))

    def test_each_fault_is_taken_back_and_the_next_good_run_succeeds(self):
        cases = [
            ("garbage", ["Could not read the file headers for the compressed file",
                         "downloaded from the server 127.0.0.1"], 1),
            ("damaged", ["error: the compressed data of", "downloaded from the server 127.0.0.1",
                         "is damaged"], None),
            ("loop", [f"The server 127.0.0.1 redirected the request for file {ARCHIVE} more "
                      "than 10 times"], 11),
            ("endless", [f"The file {ARCHIVE} on the server is longer than the",
                         "bytes expected of it", "Server 127.0.0.1"], 1),
            ("stall", [f"The server 127.0.0.1 did not answer the request for file {ARCHIVE} "
                       f"within {TIMEOUT} seconds", "(ERROR_INTERNET_TIMEOUT)"], 1),
        ]
        for fault, words, fetches in cases:
            with self.subTest(fault):
                self.clean_product()
                before = self.snapshot()
                self.server.fault = fault
                fetched = self.fetches()
                started = time.monotonic()
                message = " ".join(self.fail_run(self.setup, self.source))
                for word in words:
                    self.assertIn(word, message)
                if fetches is not None:
                    self.assertEqual(self.fetches() - fetched, fetches, self.server.requests)
                self.assertLess(time.monotonic() - started, 60)
                self.assertSameMachine(before, self.snapshot())

                # Served well, the next run fetches the archive again: what the failed run
                # downloaded was not kept for it.
                self.server.fault = None
                fetched = self.fetches()
                temp = self.wine.temp_dir()
                kept = set(os.listdir(temp))
                result = self.wine.run(self.setup, self.source, timeout=180)
                self.assertEqual(result.rc, 0, result)
                self.assertEqual(self.fetches() - fetched, 1)
                self.assertInstalled(self.setup)
                # The downloaded archive goes with the install record at the end.
                self.assertEqual([n for n in set(os.listdir(temp)) - kept if ".1" in n], [])

    def test_closing_the_main_window_during_a_download_takes_back_the_run(self):
        before = self.snapshot()
        self.server.fault = "slow"
        fetched = self.fetches()
        program = self.wine.start(self.setup, self.source)
        self.addCleanup(program.kill)
        deadline = time.monotonic() + 60
        while self.fetches() == fetched and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertGreater(self.fetches(), fetched, "the archive was never asked for")
        closed = self.wine.robot("close", "--class", "BwForm")
        self.assertEqual(closed.rc, 0, closed)
        self.assertEqual(program.wait(60).rc, exit_code(1602))
        self.assertSameMachine(before, self.snapshot())

        self.server.fault = None
        result = self.wine.run(self.setup, self.source, timeout=180)
        self.assertEqual(result.rc, 0, result)
        self.assertInstalled(self.setup)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""End-to-end benchmark against a peer installer: the same generated payload (about 60 MB of
text, Windows binaries, incompressible data and many small files in a few folders) is built into
a distribution by this toolkit and by NSIS (SetCompressor zlib), each distribution is installed
under Wine into fresh directories, silently (ours -q, NSIS /S) and through its pages pressed by
the robot, and every installed tree is compared byte for byte with the payload. Printed per run
and summed up over the runs: build time, distribution size, silent install time and wizard
install time of ours against NSIS's (ours / NSIS), and the peak memory of the silent installs.
Beside them, the cost of our copy form: two more distributions of ours without pages, one with
the copy form and one without, each installed a few times in turn (started without -q).

Not a test: run it through bench/installer/run.sh, which builds the toolkit, starts the Wine
environment and calls this script with --toolkit and the environment set. See
docs/benchmarks.md."""

import argparse
import filecmp
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAYLOAD_VERSION = 1  # bump when the generator changes: the payload is made anew
PRODUCT = "Bench Payload"
NSIS_PRODUCT = "Bench Payload NSIS"
LICENCE = "The benchmark's payload may be used for measuring only."
# The pages of each installer as a user presses through them, with the robot: the window
# (robot selector) and the button pressed on it. Ours: welcome, licence, components and
# completion; NSIS: its licence, folder and progress pages.
OURS_PAGES = [(("--title", "Welcome"), "Next >"),
              (("--title", "Software license agreement"), "Next >"),
              (("--title", "Select components to install"), "Next >"),
              (("--title", "Setup complete"), "Finish")]
NSIS_PAGES = [(("--title-contains", NSIS_PRODUCT), "I Agree"),
              (("--title-contains", NSIS_PRODUCT), "Install"),
              (("--title-contains", NSIS_PRODUCT), "Close")]
# The copy form's cost: installs of each of its two distributions per run, in turn.
COPY_FORM_PAIRS = 5
MB = 1024 * 1024
# The archive stores a file's source path as its name, at most this long.
STORED_NAME_LIMIT = 99
# Where binaries come from: the 32-bit Windows programs and libraries of Debian's Wine.
WINE_PE_DIRS = ["/usr/lib/i386-linux-gnu/wine/i386-windows", "/usr/lib/wine/i386-windows"]


def winpath(path):
    """A Linux path as Wine sees it on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ---- The payload

WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at "
         "which but have an they you were her all she there would their we him been has when who "
         "will more no if out so said what up its about into than them can only other new some "
         "could time these two may then do first any my now such like our over man me even most "
         "made after also did many before must through back years where much your way well down "
         "should because each just those people how too little state good very make world still "
         "own see men work long get here between both life being under never day same another "
         "know while last might us great old year off come since against go came right used take "
         "three install setup folder registry uninstall archive compress version program library "
         "component window dialog message button network download configuration directory file "
         "system service driver printer document template sample example reference manual").split()


def text_bytes(rng, size):
    """About Size bytes of prose-like text with a Zipf-like word distribution (CRLF lines)."""
    weights = [1.0 / (i + 1) for i in range(len(WORDS))]
    out, n = [], 0
    while n < size:
        words = rng.choices(WORDS, weights, k=rng.randint(6, 16))
        line = " ".join(words).capitalize() + ".\r\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode("ascii")[:size]


def records_bytes(rng, size):
    """Semi-structured data: CSV records of ids, dates, amounts and codes."""
    out, n, i = [], 0, 0
    while n < size:
        line = "%d,%04d-%02d-%02d,%s,%d.%02d,%s\r\n" % (
            i, rng.randint(1995, 2026), rng.randint(1, 12), rng.randint(1, 28),
            rng.choice(WORDS), rng.randint(0, 99999), rng.randint(0, 99),
            "".join(rng.choices("ABCDEFGHJKLMNPQRSTUVWXYZ0123456789", k=8)))
        out.append(line)
        n += len(line)
        i += 1
    return "".join(out).encode("ascii")[:size]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def generate_payload(root):
    """Writes the payload under Root (made anew); a description of its parts."""
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(20261212)
    parts = {}

    # Windows binaries: Wine's 32-bit PE files in name order, 40 KB to 2 MB each, 16 MB in all.
    pe_dir = next((d for d in WINE_PE_DIRS if os.path.isdir(d)), None)
    total = 0
    if pe_dir:
        for name in sorted(os.listdir(pe_dir)):
            source = os.path.join(pe_dir, name)
            size = os.path.getsize(source)
            if not name.endswith((".dll", ".exe")) or not 40 * 1024 <= size <= 2 * MB:
                continue
            if total + size > 16 * MB:
                break
            sub = "bin" if name.endswith(".exe") else "lib"
            os.makedirs(os.path.join(root, "program", sub), exist_ok=True)
            shutil.copyfile(source, os.path.join(root, "program", sub, name))
            total += size
        parts["binaries (Wine's i386 PE files)"] = total
    else:
        raise SystemExit("bench: no Wine PE folder found (%s)" % ", ".join(WINE_PE_DIRS))

    # Text: manuals and logs, 14 MB in 28 files.
    total = 0
    for i in range(28):
        data = text_bytes(rng, rng.randint(300, 700) * 1024)
        write(os.path.join(root, "docs", "manual%02d.txt" % i), data)
        total += len(data)
    parts["text"] = total

    # Incompressible: media-like random bytes, 15 MB in a few large files.
    total = 0
    for i, size in enumerate([5 * MB, 4 * MB, 3 * MB, 2 * MB, 1 * MB]):
        data = rng.randbytes(size)
        write(os.path.join(root, "media", "clip%d.bin" % i), data)
        total += len(data)
    parts["incompressible"] = total

    # Semi-structured data: CSV tables, 8 MB in 8 files.
    total = 0
    for i in range(8):
        data = records_bytes(rng, 1 * MB)
        write(os.path.join(root, "data", "table%d.csv" % i), data)
        total += len(data)
    parts["records"] = total

    # Many small files: 1200 files of 0 to 9 KB in nested sample folders (text, records, bytes).
    total = 0
    for i in range(1200):
        kind = i % 4
        size = 0 if i % 97 == 0 else rng.randint(200, 9 * 1024)
        data = (text_bytes(rng, size) if kind < 2 else records_bytes(rng, size) if kind == 2
                else rng.randbytes(size // 4) * 4)
        folder = os.path.join(root, "samples", "set%02d" % (i % 12))
        if i % 3 == 0:
            folder = os.path.join(folder, "more")
        ext = (".txt", ".ini", ".csv", ".dat")[kind]
        write(os.path.join(folder, "s%04d%s" % (i, ext)), data)
        total += len(data)
    parts["small files"] = total

    # A few files at the top.
    data = text_bytes(rng, 12 * 1024)
    write(os.path.join(root, "readme.txt"), data)
    write(os.path.join(root, "license.txt"), text_bytes(rng, 6 * 1024))
    return parts


def payload_files(root):
    """The payload's files relative to Root, '/'-separated, sorted."""
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def ensure_payload(work):
    root = os.path.join(work, "payload")
    stamp = os.path.join(work, "payload.json")
    try:
        with open(stamp) as f:
            info = json.load(f)
        if info.get("version") == PAYLOAD_VERSION and os.path.isdir(root):
            return root, info
    except (OSError, ValueError):
        pass
    print("bench: generating the payload in %s" % root, flush=True)
    parts = generate_payload(root)
    files = payload_files(root)
    info = {"version": PAYLOAD_VERSION, "parts": parts, "files": len(files),
            "bytes": sum(os.path.getsize(os.path.join(root, f)) for f in files)}
    with open(stamp, "w") as f:
        json.dump(info, f)
    return root, info


# ---- Our project and NSIS's script

def project_text(payload, files, pages=True, copy_form=False):
    """The project: the engine installs into <folder of setup.exe>\\installed, and one file group
    includes the payload folder whole (the author tool expands it into a group per subfolder and
    a file per file, all in the engine's archive files.1). With Pages the wizard shows a welcome,
    a licence and the component page before and a completion page after the installation (none
    with -q); with Copy_form the copy form shows while the files are copied. The number of
    folders is returned beside the text."""
    folders = {f.rpartition("/")[0] for f in files} - {""}
    folders |= {"/".join(f.split("/")[:n]) for f in folders for n in range(1, f.count("/") + 1)}
    text = """object Form1: TForm1
  ApplicationTitle = '%s'
  object Install1: TInstall
    DestDirType = psInstallSource
    DestDir = '\\installed'
    AutoMaximizeWindow = False
    Information.ProductName = '%s'
  end
  object psInstallSource: TpsInstallSource
  end
  object Payload: TInstallFileGroup
    Container = Install1
    IncludeFolder = '%s'
  end
%s%send
""" % (PRODUCT, PRODUCT, os.path.basename(payload), PAGES if pages else "",
       COPY_FORM if copy_form else "")
    return text, len(folders)


PAGES = """  object BeforeInstall: TDialogManager
    Container = Install1
    LicenseText = '%s'
  end
  object AfterGoodInstall: TDialogManager
    Container = Install1
    ManagerType = dmAfterGoodInstall
  end
""" % LICENCE.replace("'", "''")
COPY_FORM = """  object CopyingFiles: TDialogManager
    Container = Install1
    ManagerType = dmDuringCopyFiles
  end
"""


def nsis_script(payload, out_exe, licence):
    with open(os.path.join(HERE, "bench.nsi.in")) as f:
        template = f.read()
    return (template.replace("@PRODUCT@", NSIS_PRODUCT)
            .replace("@OUTFILE@", out_exe)
            .replace("@PAYLOAD@", payload)
            .replace("@LICENCE@", licence))


# ---- Running things and watching the Wine processes

def wine_processes(prefix):
    """{pid: command line} of the processes that run in the Wine prefix Prefix."""
    key = b"WINEPREFIX=" + os.fsencode(prefix) + b"\0"
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if key not in f.read() + b"\0":
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                found[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            pass
    return found


def status_kb(pid, fields):
    values = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in fields:
                    values[name] = int(rest.split()[0])
    except (OSError, ValueError, IndexError):
        pass
    return values


class MemoryWatch:
    """Polls the processes of the prefix that were not running before Start (the programs of
    the install and whatever they start) every Interval seconds: the largest peak resident set
    (VmHWM) of any one of them, and the largest sum of their resident sets (VmRSS) at one poll."""

    def __init__(self, prefix, interval=0.02):
        self.prefix, self.interval = prefix, interval
        self.baseline = set(wine_processes(prefix))
        self.peaks = {}  # pid -> (VmHWM kB, command line)
        self.sum_peak = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._known = {}  # pid -> command line, or None: not ours

    def _scan(self):
        key = b"WINEPREFIX=" + os.fsencode(self.prefix) + b"\0"
        total = 0
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            pid = int(entry)
            if pid in self.baseline:
                continue
            if pid not in self._known:
                try:
                    with open("/proc/%d/environ" % pid, "rb") as f:
                        ours = key in f.read() + b"\0"
                    with open("/proc/%d/cmdline" % pid, "rb") as f:
                        cmd = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                except OSError:
                    continue
                self._known[pid] = cmd if ours else None
            cmd = self._known[pid]
            if cmd is None:
                continue
            # Only Wine's own images count: a process that has not yet replaced the image of
            # the program that started it (python3, or the parent Windows program) shows that
            # program's memory and command line.
            try:
                if "wine" not in os.readlink("/proc/%d/exe" % pid):
                    continue
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            except OSError:
                continue
            values = status_kb(pid, ("VmHWM", "VmRSS"))
            if "VmHWM" in values:
                # A new command line means a new image, whose peak starts anew.
                kb, seen = self.peaks.get(pid, (0, None))
                self.peaks[pid] = (max(kb, values["VmHWM"]) if seen == cmd else values["VmHWM"],
                                   cmd)
            total += values.get("VmRSS", 0)
        self.sum_peak = max(self.sum_peak, total)

    def _run(self):
        while not self._stop.is_set():
            self._scan()
            self._stop.wait(self.interval)

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join()

    def largest(self):
        if not self.peaks:
            return 0, "?"
        kb, cmd = max(self.peaks.values())
        return kb, program_name(cmd)


def program_name(cmd):
    first = cmd.split(" ")[0] if cmd else "?"
    for word in cmd.split(" "):
        if word.lower().endswith(".exe"):
            first = word
            break
    return first.replace("\\", "/").rsplit("/", 1)[-1]


def run_quiet(command, log, timeout, cwd=None, meanwhile=None):
    """Runs Command with its output into the file Log (never a pipe: Wine's helper processes
    would inherit it); its exit code and wall time. Meanwhile, when given, runs once the command
    has started (the robot pressing its pages)."""
    with open(log, "ab") as out:
        out.write(("\n$ %s\n" % " ".join(command)).encode())
        out.flush()
        start = time.monotonic()
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                   cwd=cwd)
        try:
            if meanwhile:
                meanwhile()
            rc = process.wait(timeout=max(1, timeout - (time.monotonic() - start)))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            rc = "timeout"
        return rc, time.monotonic() - start


def press_pages(robot, pages, log, waited):
    """Presses through Pages with the robot as a user would: on each page (a window the robot
    waits for) the button given. Appends to Waited how long each press took, from the end of
    the press before (or the start) to its click: the robot's start and its wait for the page."""
    for selector, button in pages:
        rc, seconds = run_quiet(["wine", robot, "click", *selector, "--button", button,
                                 "--timeout", "600"], log, 660)
        if rc != 0:
            raise SystemExit("bench: no %s button in the window %s (%s); see %s" % (
                button, " ".join(selector), rc, log))
        waited.append(seconds)


def wait_quiet(prefix, baseline, limit=90):
    """Waits until the processes the last program left (a clean-up batch) have ended."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if not set(wine_processes(prefix)) - baseline:
            return True
        time.sleep(0.2)
    return False


def forget_uninstall_keys(logs):
    """The uninstall information of the previous runs, removed in both registry views so that
    every install starts from the same registry."""
    for product in (PRODUCT, NSIS_PRODUCT):
        for view in ("/reg:32", "/reg:64"):
            run_quiet(["wine", "reg", "delete",
                       "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product,
                       "/f", view], logs, 60)


# ---- Steps

def toolkit_has_build(toolkit, logs):
    with open(logs, "ab") as out:
        result = subprocess.run(["wine", os.path.join(toolkit, "bwproject.exe"), "--help"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=out, timeout=120)
    return b"bwproject build" in result.stdout


def build_ours(toolkit, project, out, use_build_command, logs):
    """Builds the distribution into Out under Wine; the wall time of the whole (stamp and -b)."""
    shutil.rmtree(out, ignore_errors=True)
    if use_build_command:
        rc, seconds = run_quiet(["wine", os.path.join(toolkit, "bwproject.exe"), "build",
                                 project, out], logs, 3600)
        if rc != 0:
            raise SystemExit("bench: bwproject build failed (%s); see %s" % (rc, logs))
        return seconds
    # Without the build command: stamp, then run the stamped program with -b from a folder that
    # holds BUILD.INF and the toolkit's marker and loading program.
    stage = os.path.join(os.path.dirname(out), "stage")
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    for name in ("B32V35.TXT", "BrackwenLoadProgram.exe"):
        shutil.copyfile(os.path.join(toolkit, name), os.path.join(stage, name))
    with open(os.path.join(stage, "BUILD.INF"), "w", newline="") as f:
        f.write(winpath(out) + "\r\n")
    program = os.path.join(stage, "bench.exe")
    start = time.monotonic()
    rc, _ = run_quiet(["wine", os.path.join(toolkit, "bwproject.exe"), "stamp", project,
                       os.path.join(toolkit, "bwsetup.exe"), program], logs, 600)
    if rc != 0:
        raise SystemExit("bench: bwproject stamp failed (%s); see %s" % (rc, logs))
    rc, _ = run_quiet(["wine", program, "-b"], logs, 3600)
    seconds = time.monotonic() - start
    if rc != 0:
        raise SystemExit("bench: the build (-b) failed (%s); see %s" % (rc, logs))
    return seconds


def build_nsis(nsi, logs):
    rc, seconds = run_quiet(["makensis", "-V2", nsi], logs, 3600)
    if rc != 0:
        raise SystemExit("bench: makensis failed (%s); see %s" % (rc, logs))
    return seconds


def install(prefix, command, logs, meanwhile=None):
    """Runs the install Command under Wine while watching memory, and Meanwhile beside it;
    (rc, seconds, watch)."""
    watch = MemoryWatch(prefix)
    watch.start()
    try:
        rc, seconds = run_quiet(command, logs, 3600, meanwhile=meanwhile)
    finally:
        watch.stop()
    wait_quiet(prefix, watch.baseline)
    return rc, seconds, watch


def check(what, rc, logs, payload, files, installed, allowed_extra=()):
    """Ends the benchmark when the install What failed or did not install the payload."""
    if rc != 0:
        raise SystemExit("bench: the %s install ended with %s; see %s" % (what, rc, logs))
    problem = verify(payload, files, installed, allowed_extra)
    if problem:
        raise SystemExit("bench: the %s install is not the payload: %s" % (what, problem))


def verify(payload, files, installed, allowed_extra=()):
    """Compares every payload file with its installed copy byte for byte; a description of
    what differs, or None."""
    problems = []
    for rel in files:
        target = os.path.join(installed, rel)
        if not os.path.isfile(target):
            problems.append("missing " + rel)
        elif not filecmp.cmp(os.path.join(payload, rel), target, shallow=False):
            problems.append("differs " + rel)
    extra = set(payload_files(installed)) - set(files) - set(allowed_extra)
    problems += ["extra " + rel for rel in sorted(extra)]
    if problems:
        return "%d problems: %s" % (len(problems), "; ".join(problems[:5]))
    return None


# ---- The run

def fmt_mb(n):
    return "%.1f MiB" % (n / MB)


def one_run(args, index, payload, files, projects, nsi, logs, use_build_command):
    work = args.work
    prefix = os.environ["WINEPREFIX"]
    dist = os.path.join(work, "dist")
    ours_dist = os.path.join(dist, "ours")
    nsis_exe = os.path.join(dist, "nsis", "bench-nsis.exe")
    os.makedirs(os.path.dirname(nsis_exe), exist_ok=True)
    r = {}
    # Alternate which goes first, so neither always meets a cold cache or a busier machine.
    order = ["ours", "nsis"] if index % 2 == 0 else ["nsis", "ours"]
    for who in order:
        if who == "ours":
            r["build_ours"] = build_ours(args.toolkit, projects["ours"], ours_dist,
                                         use_build_command, logs)
        else:
            if os.path.exists(nsis_exe):
                os.remove(nsis_exe)
            r["build_nsis"] = build_nsis(nsi, logs)
    r["size_ours"] = os.path.getsize(os.path.join(ours_dist, "setup.exe"))
    r["size_nsis"] = os.path.getsize(nsis_exe)

    run_dir = os.path.join(work, "runs", "run%d" % index)
    shutil.rmtree(run_dir, ignore_errors=True)
    # Silent (ours -q, NSIS /S), then through the pages that the robot presses.
    for mode in ("quiet", "wizard"):
        for who in order:
            forget_uninstall_keys(logs)
            folder = os.path.join(run_dir, mode, who)
            os.makedirs(folder)
            installed = os.path.join(folder, "installed")
            if who == "ours":
                exe = os.path.join(folder, "setup.exe")
                shutil.copyfile(os.path.join(ours_dist, "setup.exe"), exe)
                command = ["wine", exe] + (["-q"] if mode == "quiet" else [])
                pages = OURS_PAGES
                extra = ()
            else:
                exe = os.path.join(folder, "bench-nsis.exe")
                shutil.copyfile(nsis_exe, exe)
                # /D= comes last and unquoted, as NSIS wants it.
                command = (["wine", exe] + (["/S"] if mode == "quiet" else []) +
                           ["/D=" + winpath(installed)])
                pages = NSIS_PAGES
                extra = ("uninst.exe",)
            waited = r.setdefault("presses_" + who, [])
            meanwhile = (None if mode == "quiet" else
                         lambda: press_pages(args.robot, pages, logs, waited))
            rc, seconds, watch = install(prefix, command, logs, meanwhile)
            check("%s %s" % (mode, who), rc, logs, payload, files, installed, extra)
            r["%s_%s" % (mode, who)] = seconds
            if mode == "quiet":
                r["peak_" + who] = watch.largest()
                r["sum_" + who] = watch.sum_peak
                r["procs_" + who] = sorted({program_name(c) for _, c in watch.peaks.values()})
    # The copy form's cost: ours without pages, with the copy form and without, installed in
    # turn (started without -q, so that the form shows).
    for variant in ("copy", "plain"):
        build_ours(args.toolkit, projects[variant], os.path.join(dist, variant),
                   use_build_command, logs)
    for i in range(COPY_FORM_PAIRS):
        for variant in ("copy", "plain") if (index + i) % 2 == 0 else ("plain", "copy"):
            forget_uninstall_keys(logs)
            folder = os.path.join(run_dir, variant, str(i))
            os.makedirs(folder)
            exe = os.path.join(folder, "setup.exe")
            shutil.copyfile(os.path.join(dist, variant, "setup.exe"), exe)
            rc, seconds, _ = install(prefix, ["wine", exe], logs)
            check(variant + " (no pages)", rc, logs, payload, files,
                  os.path.join(folder, "installed"))
            r.setdefault("form_" + variant, []).append(seconds)
    if not args.keep:
        shutil.rmtree(run_dir, ignore_errors=True)
    return r


def print_run(index, r, nfiles):
    print("run %d" % (index + 1))
    print("  build    ours %7.1f s (under Wine)   NSIS %7.1f s (makensis, native)   "
          "ratio %.2f" % (r["build_ours"], r["build_nsis"], r["build_ours"] / r["build_nsis"]))
    print("  size     ours %s (%d B)   NSIS %s (%d B)   ratio %.3f" % (
        fmt_mb(r["size_ours"]), r["size_ours"], fmt_mb(r["size_nsis"]), r["size_nsis"],
        r["size_ours"] / r["size_nsis"]))
    print("  install  ours -q %7.1f s   NSIS /S %7.1f s (both silent, under Wine)   "
          "ratio %.2f" % (r["quiet_ours"], r["quiet_nsis"], r["quiet_ours"] / r["quiet_nsis"]))
    print("  wizard   ours %7.1f s   NSIS %7.1f s (pages pressed by the robot)   ratio %.2f" % (
        r["wizard_ours"], r["wizard_nsis"], r["wizard_ours"] / r["wizard_nsis"]))
    print("  presses  ours %s s   NSIS %s s (each page: the robot's start and its wait)" % (
        " ".join("%.1f" % t for t in r["presses_ours"]),
        " ".join("%.1f" % t for t in r["presses_nsis"])))
    for who, label in (("ours", "ours"), ("nsis", "NSIS")):
        kb, name = r["peak_" + who]
        print("  memory   %-4s (silent) largest peak RSS %6.1f MB (%s); all install processes at once "
              "%6.1f MB [%s]" % (label, kb / 1024, name, r["sum_" + who] / 1024,
                                 ", ".join(r["procs_" + who])))
    with_form, without = statistics.median(r["form_copy"]), statistics.median(r["form_plain"])
    print("  copy form  with %s s   without %s s (ours, no pages, medians %.1f and %.1f s)   "
          "ratio %.3f, cost %+.1f %%" % (
        " ".join("%.1f" % t for t in r["form_copy"]), " ".join("%.1f" % t for t in r["form_plain"]),
        with_form, without, with_form / without, (with_form / without - 1) * 100))
    print("  verified all %d installed trees: %d files, byte for byte" % (
        4 + 2 * COPY_FORM_PAIRS, nfiles), flush=True)


def spread(values):
    return "%.2f [%.2f-%.2f]" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--toolkit", required=True,
                        help="the toolkit folder: bwproject.exe, bwsetup.exe, "
                             "BrackwenLoadProgram.exe, B32V35.TXT")
    parser.add_argument("--robot", required=True, help="the test robot (robot.exe)")
    parser.add_argument("--work", required=True, help="a folder for the payload and the runs")
    parser.add_argument("--runs", type=int, default=2, help="full runs (builds and installs)")
    parser.add_argument("--keep", action="store_true", help="keep the installed trees")
    args = parser.parse_args()
    if "WINEPREFIX" not in os.environ:
        raise SystemExit("bench: WINEPREFIX is not set; run bench/installer/run.sh")
    args.work = os.path.abspath(args.work)
    args.toolkit = os.path.abspath(args.toolkit)
    args.robot = os.path.abspath(args.robot)
    os.makedirs(args.work, exist_ok=True)
    logs = os.path.join(args.work, "bench.log")
    open(logs, "w").close()

    payload, info = ensure_payload(args.work)
    files = payload_files(payload)
    long_names = [f for f in files if len(winpath(os.path.join(payload, f))) > STORED_NAME_LIMIT]
    if long_names:
        raise SystemExit("bench: source paths longer than the archive's %d characters, e.g. %s; "
                         "choose a shorter --work" % (STORED_NAME_LIMIT, long_names[0]))
    # The benchmark's project, and the two without pages that measure the copy form.
    projects = {}
    for name, file, pages, copy_form in (("ours", "bench.bwp", True, False),
                                         ("copy", "bench-copy.bwp", False, True),
                                         ("plain", "bench-plain.bwp", False, False)):
        projects[name] = os.path.join(args.work, file)
        text, ngroups = project_text(payload, files, pages, copy_form)
        with open(projects[name], "w", encoding="utf-8", newline="\r\n") as f:
            f.write(text)
    nsi = os.path.join(args.work, "bench.nsi")
    licence = os.path.join(args.work, "licence.txt")
    with open(licence, "w") as f:
        f.write(LICENCE + "\n")
    with open(nsi, "w") as f:
        f.write(nsis_script(payload, os.path.join(args.work, "dist", "nsis", "bench-nsis.exe"),
                            licence))
    use_build_command = toolkit_has_build(args.toolkit, logs)

    print("payload: %d files in %d folders, %s: %s" % (
        info["files"], ngroups, fmt_mb(info["bytes"]),
        ", ".join("%s %s" % (k, fmt_mb(v)) for k, v in info["parts"].items())))
    print("ours: %s; NSIS: makensis %s, SetCompressor zlib, /D=; silent: ours -q, NSIS /S; "
          "wizard: the pages pressed by the robot" % (
        "bwproject build" if use_build_command else "bwproject stamp, then -b with BUILD.INF",
        subprocess.run(["makensis", "-VERSION"], stdout=subprocess.PIPE,
                       text=True).stdout.strip()))
    print("machine: %d cores, load average %s at the start" % (
        os.cpu_count(), " ".join("%.2f" % x for x in os.getloadavg())), flush=True)

    results = []
    for i in range(args.runs):
        r = one_run(args, i, payload, files, projects, nsi, logs, use_build_command)
        results.append(r)
        print_run(i, r, len(files))

    print("summary over %d runs: median [min-max] of ours / NSIS" % len(results))
    build = [r["build_ours"] / r["build_nsis"] for r in results]
    size = [r["size_ours"] / r["size_nsis"] for r in results]
    inst = [r["quiet_ours"] / r["quiet_nsis"] for r in results]
    wizard = [r["wizard_ours"] / r["wizard_nsis"] for r in results]
    print("  build time ratio    %s   (goal <= 1.5)" % spread(build))
    print("  size ratio          %s   (goal <= 1)" % spread(size))
    print("  install time ratio  %s   (goal <= 1; ours -q / NSIS /S)" % spread(inst))
    print("  wizard time ratio   %s   (goal <= 1; the pages pressed by the robot)" % spread(wizard))
    form = [statistics.median(r["form_copy"]) / statistics.median(r["form_plain"])
            for r in results]
    print("  copy form ratio     %s   (goal <= 1.02; with the form / without, no pages)" %
          spread(form))
    print("  peak memory         ours %s MB, NSIS %s MB (largest process peak RSS)" % (
        spread([r["peak_ours"][0] / 1024 for r in results]),
        spread([r["peak_nsis"][0] / 1024 for r in results])))
    met = {"install time": statistics.median(inst) <= 1,
           "wizard time": statistics.median(wizard) <= 1, "size": statistics.median(size) <= 1,
           "build time": statistics.median(build) <= 1.5,
           "copy form cost": statistics.median(form) <= 1.02}
    print("  goals (on the medians): " + ", ".join(
        "%s %s" % (k, "met" if v else "NOT met") for k, v in met.items()))
    print("machine: load average %s at the end" % " ".join("%.2f" % x for x in os.getloadavg()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Helpers for the end-to-end tests: run the built Windows programs under Wine and drive their
windows with the robot, as a user would.

The test driver makes the Wine prefix, starts Xvfb and a persistent wineserver, and sets
WINEPREFIX, DISPLAY and BW_BUILD_DIR; the tests only run programs.

Wine's helper processes inherit the standard handles of the programs it starts, so a pipe to a
Wine program may never see its end: every program here writes to temporary files, which are read
once it has ended, reads stdin from /dev/null, and runs under a timeout.
"""

import os
import re
import subprocess
import tempfile
from dataclasses import dataclass, field


class WineError(Exception):
    """The environment is not set up for the tests, or a program could not be found or run."""


class WineTimeout(WineError):
    """A program did not end in time; it has been killed."""


@dataclass
class Result:
    """How a program ended: exit code and its output, decoded as UTF-8 with CR LF read as LF."""

    rc: int
    out: str
    err: str

    def __str__(self):
        return f"exit code {self.rc}\n--- stdout\n{self.out}--- stderr\n{self.err}---"


def _read(file):
    # pread leaves the offset alone: the program shares it while it is still writing.
    data = os.pread(file.fileno(), os.fstat(file.fileno()).st_size, 0)
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


class Process:
    """A program started under Wine that runs while the test goes on.

    Usable as a context manager that kills the program on the way out if it is still running.
    """

    def __init__(self, command, env, cwd):
        self.command = command
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self._result = None
        self._popen = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self._out,
                                       stderr=self._err, env=env, cwd=cwd)

    def output(self):
        """What the program has written to stdout so far."""
        return _read(self._out)

    def wait(self, timeout):
        """Waits for the end of the program and returns its Result. A program still running
        after `timeout` seconds is killed and WineTimeout raised with what it wrote."""
        try:
            rc = self._popen.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise WineTimeout(f"{' '.join(self.command)} did not end within {timeout} s and was "
                              f"killed\n{self._finish(self._popen.returncode)}") from None
        return self._finish(rc)

    def kill(self):
        """Kills the program if it is still running (only it: not the programs it started)."""
        if self._popen.poll() is None:
            self._popen.kill()
            self._popen.wait()
        self._finish(self._popen.returncode)

    def _finish(self, rc):
        if self._result is None:
            self._result = Result(rc, _read(self._out), _read(self._err))
            self._out.close()
            self._err.close()
        return self._result

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()


@dataclass
class Control:
    """A control as the robot's list command reports it."""

    id: int
    cls: str
    text: str
    visible: bool
    enabled: bool
    items: list = field(default_factory=list)
    rect: tuple = None  # (x, y, width, height) in the window's client area
    checked: int = None  # check boxes and radio buttons: 0, 1 (checked) or 2
    position: tuple = None  # progress bars: (position, minimum, maximum)
    row_states: list = field(default_factory=list)  # list views: (image, state image) a row
    selected: str = None  # list boxes, tree views, list views
    focused: bool = False


@dataclass
class Window:
    """A top-level window and its controls in z-order, as the robot's list command reports them."""

    cls: str
    title: str
    controls: list = field(default_factory=list)


_ESCAPE = re.compile(r"\\(\\|n|r|t|x[0-9A-F]{2})")
_WINDOW = re.compile(r"window: class=(.*?) title=(.*)")
_CONTROL = re.compile(r"control: id=(-?\d+) class=(.*?) text=(.*) visible=([01]) enabled=([01])")
_ITEM = re.compile(r"item: (.*)")
_RECT = re.compile(r"rect: (-?\d+) (-?\d+) (\d+) (\d+)")
_CHECKED = re.compile(r"checked: (\d)")
_POSITION = re.compile(r"position: (-?\d+) (-?\d+) (-?\d+)")
_ROWSTATE = re.compile(r"rowstate: (-?\d+) (-?\d+)")
_SELECTED = re.compile(r"selected: (.*)")


def unescape(text):
    """Reverses the robot's escapes of texts (\\\\, \\n, \\r, \\t, \\xHH)."""
    named = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t"}
    return _ESCAPE.sub(lambda m: named.get(m[1]) or chr(int(m[1][1:], 16)), text)


def parse_window(out):
    """Reads the output of `robot list` into a Window."""
    lines = out.splitlines()
    match = _WINDOW.fullmatch(lines[0]) if lines else None
    if not match:
        raise WineError(f"robot list output does not start with a window line:\n{out}")
    window = Window(unescape(match[1]), unescape(match[2]))
    for line in lines[1:]:
        control, item = _CONTROL.fullmatch(line), _ITEM.fullmatch(line)
        last = window.controls[-1] if window.controls else None
        if control:
            window.controls.append(Control(int(control[1]), unescape(control[2]),
                                           unescape(control[3]), control[4] == "1",
                                           control[5] == "1"))
        elif item and last:
            last.items.append(unescape(item[1]))
        elif last and (match := _RECT.fullmatch(line)):
            last.rect = tuple(int(v) for v in match.groups())
        elif last and (match := _CHECKED.fullmatch(line)):
            last.checked = int(match[1])
        elif last and (match := _POSITION.fullmatch(line)):
            last.position = tuple(int(v) for v in match.groups())
        elif last and (match := _ROWSTATE.fullmatch(line)):
            last.row_states.append((int(match[1]), int(match[2])))
        elif last and (match := _SELECTED.fullmatch(line)):
            last.selected = unescape(match[1])
        elif last and line == "focused":
            last.focused = True
        else:
            raise WineError(f"unexpected line in robot list output: {line!r}")
    return window


class Wine:
    """The Wine prefix of the test run and the programs of the build tree."""

    def __init__(self, environ=None):
        env = dict(os.environ if environ is None else environ)
        self.prefix = env.get("WINEPREFIX")
        if not self.prefix:
            raise WineError("WINEPREFIX is not set: the end-to-end tests run under the test "
                            "driver, which makes the Wine prefix and starts Xvfb and wineserver")
        self.build_dir = env.get("BW_BUILD_DIR")
        env.setdefault("WINEDEBUG", "-all")
        self.env = env
        self._exes = {}

    def exe(self, name):
        """The absolute path of the built program `name` (".exe" may be left out): the one in
        the toolkit folder, else the one nearest to the top of the build tree. Wine prefixes in
        the tree are not searched."""
        if not self.build_dir:
            raise WineError("BW_BUILD_DIR is not set: it names the CMake build directory that "
                            "holds the programs")
        file = name if name.lower().endswith(".exe") else name + ".exe"
        if file not in self._exes:
            self._exes[file] = self._find(file)
        return self._exes[file]

    def _find(self, file):
        # The toolkit folder holds the shipped programs; a copy left elsewhere by an older
        # layout of the build tree does not count.
        shipped = os.path.join(self.build_dir, "toolkit", file)
        if os.path.isfile(shipped):
            return os.path.abspath(shipped)
        found = []
        for root, dirs, files in os.walk(self.build_dir):
            dirs[:] = [d for d in dirs if d != "CMakeFiles"
                       and not os.path.isfile(os.path.join(root, d, "system.reg"))]
            if file in files:
                found.append(os.path.abspath(os.path.join(root, file)))
        if not found:
            raise WineError(f"{file} is not in the build tree {self.build_dir}: is it built?")
        depth = min(path.count(os.sep) for path in found)
        nearest = sorted(path for path in found if path.count(os.sep) == depth)
        if len(nearest) > 1:
            raise WineError(f"{file} is in the build tree more than once: {', '.join(nearest)}")
        return nearest[0]

    def _command(self, exe, args):
        path = exe if "/" in exe or "\\" in exe else self.exe(exe)
        return ["wine", path, *map(str, args)]

    def start(self, exe, *args, cwd=None, env=None):
        """Starts `exe` (a Linux or Windows path, or the name of a built program) with `args`
        and returns the running Process. `env` adds to the environment of the test run."""
        return Process(self._command(exe, args), {**self.env, **(env or {})}, cwd)

    def run(self, exe, *args, timeout=120, cwd=None, env=None):
        """Runs `exe` like start() to its end and returns its Result; WineTimeout after
        `timeout` seconds."""
        return self.start(exe, *args, cwd=cwd, env=env).wait(timeout)

    def robot(self, *args, timeout=60):
        """Runs the robot with `args` (a command, a selector, options) and returns its Result.
        The robot's own waits (--timeout, 30 s by default) must end before `timeout`."""
        return self.run(self.exe("robot"), *args, timeout=timeout)

    def window(self, *selector, timeout=60):
        """Waits for the window that `selector` (robot options) names and returns it as listed
        by the robot; WineError when the robot does not find it."""
        result = self.robot("list", *selector, timeout=timeout)
        if result.rc != 0:
            raise WineError(f"robot list {' '.join(selector)} failed: {result}")
        return parse_window(result.out)

    def dpi(self):
        """The DPI the prefix's programs see (96 unless the user's LogPixels says otherwise)."""
        shown = self.run(r"C:\windows\system32\reg.exe", "query", r"HKCU\Control Panel\Desktop",
                         "/v", "LogPixels")
        match = re.search(r"LogPixels\s+REG_DWORD\s+0x([0-9a-fA-F]+)", shown.out)
        return int(match[1], 16) if shown.rc == 0 and match else 96

    def click_cell(self, selector, column, row, size):
        """Clicks with the mouse the middle of the cell (column, row) of the first grid of the
        window that `selector` names; the grid's cells are `size` (width, height) pixels at 96
        DPI, scaled as the program scales them."""
        window = self.window(*selector)
        grid = [c.cls for c in window.controls].index("BwGrid")
        scale = self.dpi() / 96
        x, y = round((column + 0.5) * size[0] * scale), round((row + 0.5) * size[1] * scale)
        result = self.robot("point", *selector, "--control", str(grid), "--at", f"{x},{y}")
        if result.rc != 0:
            raise WineError(f"robot point failed: {result}")

    def screenshot(self, path):
        """Saves the whole X display (DISPLAY of the environment) as an image at `path`; the
        format follows its extension."""
        if not self.env.get("DISPLAY"):
            raise WineError("DISPLAY is not set: there is no screen to take")
        shot = subprocess.run(["xwd", "-root", "-silent"], stdin=subprocess.DEVNULL,
                              capture_output=True, env=self.env, timeout=60, check=True)
        subprocess.run(["convert", "xwd:-", path], input=shot.stdout, capture_output=True,
                       timeout=60, check=True)

    def temp_dir(self):
        """The Linux path of the user's temporary folder in the prefix, where the loading program
        makes its private folder and the programs their temporary files."""
        shown = self.run(r"C:\windows\system32\cmd.exe", "/c", "echo %TEMP%")
        temp = shown.out.strip()
        if shown.rc != 0 or not temp.upper().startswith("C:\\"):
            raise WineError(f"the temporary folder is not on drive C: {shown}")
        return os.path.join(self.prefix, "drive_c", *temp[3:].split("\\"))

    @staticmethod
    def winpath(path):
        """The Windows path of a Linux path: drive Z: is the Linux root in every Wine prefix."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

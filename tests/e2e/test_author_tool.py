#!/usr/bin/env python3
"""The author tool as an author uses it: a folder include expanded into file groups and install
files that mirror the tree (sorted, with exclusions, without empty folders, with names that have
spaces and letters beyond ASCII), the defaults a project leaves out filled in, the expanded
project printed by `show` from the project, the stamped program and the built distribution
alike, `check` reporting each author's mistake at its line, and two builds of one tree giving the
same bytes."""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402

HEAD = """object Form1: TForm1
  object Install1: TInstall
    DestDirType = psProgramFiles
    DestDir = '\\Author Test'
  end
  object psProgramFiles: TpsProgramFiles
  end
"""

# The tree of the folder include: (path below the folder, contents); folders end with "/".
TREE = [
    ("b.txt", b"b"),
    ("A.txt", b"a"),
    ("skip.tmp", b"left out by a name mask"),
    ("docs/readme.md", b"readme"),
    ("docs/build.log", b"left out by a path mask"),
    ("notes.log", b"kept: the path mask names docs only"),
    ("docs/img/logo.png", b"\x89PNG"),
    ("docs/img/draft.tmp", b"left out"),
    ("my notes/Café menu.txt", "Café".encode("utf-8")),
    ("obj/junk.o", b"left out with its folder"),
    ("empty/", None),
    ("only tmp/x.tmp", b"a folder with nothing included"),
    ("Überblick/Größe.txt", "Größe".encode("utf-8")),
]


def write_tree(root, entries=TREE):
    for path, data in entries:
        full = os.path.join(root, *path.rstrip("/").split("/"))
        if data is None:
            os.makedirs(full, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def objects(text):
    """The objects of a project text: {name: (class, {property: value text})}, in order."""
    found, current = {}, None
    for line in text.splitlines():
        m = re.match(r"\s*object (\w+): (\w+)$", line)
        if m:
            current = found.setdefault(m.group(1), (m.group(2), {}))
            continue
        m = re.match(r"\s*([\w.]+) = (.*)$", line)
        if m and current is not None:
            current[1][m.group(1)] = m.group(2)
    return found


class AuthorTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = winetest.Wine()
        work = tempfile.TemporaryDirectory(prefix="bw-e2e-author-")
        cls.addClassCleanup(work.cleanup)
        cls.work = work.name
        write_tree(os.path.join(cls.work, "app"))

    def project(self, name, body):
        """A project of HEAD, Body and the root's end; a Body that is a whole project as it is."""
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(body if body.startswith("object ") else HEAD + body + "end\n")
        return path

    def tool(self, *args, timeout=120):
        return self.wine.run("bwproject", *args, timeout=timeout, cwd=self.work)

    INCLUDE = """  object App: TInstallFileGroup
    Container = Install1
    GroupName = 'Application'
    IncludeFolder = 'app'
    ExcludeMasks = '*.tmp; obj; docs\\*.log'
  end
"""

    def test_a_folder_include_mirrors_the_tree_in_sorted_order(self):
        shown = self.tool("show", self.project("include.bwp", self.INCLUDE))
        self.assertEqual(shown.rc, 0, shown)
        found = objects(shown.out)
        app = winetest.Wine.winpath(os.path.join(self.work, "app"))

        def members(group):
            return [(name, props.get("FileName", props.get("GroupName")), props.get("DestDir"))
                    for name, (cls, props) in found.items()
                    if props.get("Container") == group]

        # Files before folders, each sorted without regard to case; the excluded names, the
        # empty folder and the folder with nothing included leave nothing.
        self.assertEqual(members("App"), [("App_1", "'A.txt'", None), ("App_2", "'b.txt'", None),
                                          ("App_3", "'notes.log'", None),
                                          ("App_4", "'docs'", "'\\docs'"),
                                          ("App_8", "'my notes'", "'\\my notes'"),
                                          # after the folder that left nothing, no gap
                                          ("App_10", "'Überblick'", "'\\Überblick'")])
        self.assertEqual(members("App_4"), [("App_5", "'readme.md'", None),
                                            ("App_6", "'img'", "'\\img'")])
        self.assertEqual(members("App_6"), [("App_7", "'logo.png'", None)])
        self.assertEqual(members("App_8"), [("App_9", "'Café menu.txt'", None)])
        self.assertEqual(members("App_10"), [("App_11", "'Größe.txt'", None)])
        self.assertFalse([n for n, (c, p) in found.items() if p.get("FileName", "").endswith(
            ".tmp'") or p.get("GroupName") in ("'obj'", "'empty'", "'only tmp'")])
        # Every file with its source, its name at the destination, the group's archive and
        # directory, and its own UniqueID; the subgroups offer no choice of their own.
        files = {n: p for n, (c, p) in found.items() if c == "TInstallFile"}
        self.assertEqual(sorted(int(p["UniqueID"]) for p in files.values()), list(range(7)))
        for name, props in files.items():
            self.assertEqual(props["DestName"], props["FileName"], name)
            self.assertEqual(props["ArchiveFileType"], "psContainerArchiveFile", name)
            self.assertEqual(props["DestDirType"], "psContainerDestDir", name)
        self.assertEqual(files["App_9"]["IncludeFromDir"], f"'{app}\\my notes'")
        for group in ("App_4", "App_6", "App_8", "App_10"):
            self.assertEqual(found[group][1]["AllowChoice"], "False")
            self.assertEqual(found[group][1]["DestDirType"], "psContainerDestDir")
        # The include itself is gone from the expanded project.
        self.assertNotIn("IncludeFolder", found["App"][1])

    def test_a_file_placed_in_an_including_group_keeps_its_settings(self):
        body = """  object Top: TInstallFileGroup
    Container = Install1
    IncludeFolder = 'app'
    Recursive = False
    ExcludeMasks = '*.tmp'
  end
  object Bee: TInstallFile
    Container = Top
    IncludeFromDir = 'app'
    FileName = 'b.txt'
    DestName = 'bee.txt'
    RunAfterInstall = True
  end
"""
        shown = self.tool("show", self.project("placed.bwp", body))
        self.assertEqual(shown.rc, 0, shown)
        files = {n: p for n, (c, p) in objects(shown.out).items() if c == "TInstallFile"}
        self.assertEqual(sorted((p["FileName"], p["DestName"]) for p in files.values()),
                         [("'A.txt'", "'A.txt'"), ("'b.txt'", "'bee.txt'"),
                          ("'notes.log'", "'notes.log'")])
        self.assertEqual(files["Bee"]["RunAfterInstall"], "True")
        self.assertFalse([p for p in objects(shown.out).values() if p[0] == "TInstallFileGroup"
                          and p[1].get("Container") == "Top"], "not recursive")

    def test_defaults_fill_what_a_file_leaves_out_and_keep_what_it_says(self):
        body = """  object Files: TInstallFileGroup
    Container = Install1
  end
  object Named: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'A.txt'
    UniqueID = 0
  end
  object Plain: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'b.txt'
  end
  object Own: TInstallFile
    Container = Files
    IncludeFromDir = 'app\\docs'
    FileName = 'readme.md'
    DestName = 'README.txt'
    DestDirType = psProgramFiles
    DestDir = '\\Elsewhere'
    UniqueID = 7
  end
  object Absolute: TInstallFile
    Container = Files
    IncludeFromDir = 'app\\docs\\img'
    FileName = 'logo.png'
    DestDir = 'C:\\Logos'
  end
"""
        shown = self.tool("show", self.project("defaults.bwp", body))
        self.assertEqual(shown.rc, 0, shown)
        found = {n: p for n, (c, p) in objects(shown.out).items()}
        self.assertEqual(found["Files"]["ArchiveFileType"], "psContainerArchiveFile")
        self.assertEqual(found["Plain"]["DestName"], "'b.txt'")
        self.assertEqual(found["Plain"]["DestDirType"], "psContainerDestDir")
        # The lowest number no file names.
        self.assertEqual(found["Plain"]["UniqueID"], "1")
        self.assertEqual(found["Absolute"]["UniqueID"], "2")
        self.assertEqual((found["Own"]["DestName"], found["Own"]["DestDirType"],
                          found["Own"]["UniqueID"]), ("'README.txt'", "psProgramFiles", "7"))
        # A destination with a drive keeps meaning that folder.
        self.assertNotIn("DestDirType", found["Absolute"])
        self.assertEqual(found["Absolute"]["DestDir"], "'C:\\Logos'")

    def test_show_prints_the_same_project_from_the_text_the_program_and_the_distribution(self):
        project = self.project("round.bwp", self.INCLUDE)
        expanded = self.tool("show", project)
        self.assertEqual(expanded.rc, 0, expanded)
        program = os.path.join(self.work, "round.exe")
        stamped = self.tool("stamp", project, self.wine.exe("bwsetup"), program)
        self.assertEqual(stamped.rc, 0, stamped)
        self.assertEqual(self.tool("show", program).out, expanded.out)
        dist = os.path.join(self.work, "round-dist")
        built = self.tool("build", project, dist, timeout=180)
        self.assertEqual(built.rc, 0, built)
        from_setup = self.tool("show", os.path.join(dist, "setup.exe"))
        self.assertEqual(from_setup.rc, 0, from_setup)
        self.assertEqual(from_setup.out, expanded.out)
        # A loading program with setup.1 beside it (a distribution that is not self-extracting).
        beside = os.path.join(self.work, "round-beside")
        os.makedirs(beside)
        shutil.copy(self.wine.exe("BrackwenLoadProgram"), os.path.join(beside, "setup.exe"))
        shutil.copy(os.path.join(dist, "setup.1"), beside)
        from_beside = self.tool("show", os.path.join(beside, "setup.exe"))
        self.assertEqual(from_beside.out, expanded.out, from_beside)
        os.remove(os.path.join(beside, "setup.1"))
        alone = self.tool("show", os.path.join(beside, "setup.exe"))
        self.assertEqual(alone.rc, 1, alone)
        self.assertIn("setup.exe carries no installation project", alone.err)
        # The build tells what it made: each file with its size, the archive's ratio, the time.
        self.assertRegex(built.out, r"files\.1 +[\d,]+ bytes")
        self.assertRegex(built.out, r"7 files, [\d,]+ bytes compressed to [\d,]+ \(\d+%\)")
        self.assertRegex(built.out, r"in \d+\.\d s")
        self.assertNotIn("\r", built.out.replace("\r\n", "\n"), "no progress line off a terminal")

    def test_two_builds_of_one_tree_give_the_same_bytes(self):
        # The second build reads a tree written anew in the opposite order (with the same file
        # times), which the file system lists in another order.
        tree = os.path.join(self.work, "tree")
        write_tree(tree)
        times = {path: os.stat(os.path.join(tree, path)).st_mtime_ns
                 for path, data in TREE if data is not None}
        project = self.project("twice.bwp", self.INCLUDE.replace("'app'", "'tree'"))
        dist = os.path.join(self.work, "twice")
        outputs = []
        for n in (1, 2):
            if n == 2:
                shutil.rmtree(tree)
                write_tree(tree, reversed(TREE))
                for path, ns in times.items():
                    os.utime(os.path.join(tree, path), ns=(ns, ns))
            built = self.tool("build", project, dist, timeout=180)
            self.assertEqual(built.rc, 0, built)
            outputs.append({})
            for name in ("setup.exe", "setup.1", "files.1"):
                with open(os.path.join(dist, name), "rb") as f:
                    outputs[-1][name] = f.read()
        self.assertEqual(outputs[0], outputs[1])

    def test_the_guides_first_project_checks_clean_beside_the_demos_files(self):
        guide = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "guide.md")
        with open(guide, encoding="utf-8") as f:
            text = f.read()
        section = text[text.index("### 3. Write the project"):]
        start = section.index("```\n") + 4
        project_text = section[start:section.index("\n```", start) + 1]
        folder = os.path.join(self.work, "guide")
        shutil.copytree(os.path.join(self.wine.build_dir, "examples", "demo"), folder,
                        ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake", "Makefile"))
        path = os.path.join(folder, "first.bwp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(project_text)
        checked = self.tool("check", path)
        self.assertEqual((checked.rc, "first.bwp: no errors (" in checked.out),
                         (0, True), checked)
        found = objects(self.tool("show", path).out)
        samples = sorted(p["FileName"] for n, (c, p) in found.items()
                         if p.get("Container") == "Samples")
        self.assertEqual(samples, ["'ideas.txt'", "'shopping.txt'", "'welcome.txt'"])
        self.assertEqual(found["UninstallLink"][1]["DestDirType"], "psContainerDestDir")

    def test_check_reports_each_mistake_at_its_line(self):
        file = """  object Files: TInstallFileGroup
    Container = Install1
  end
"""
        cases = [
            ("missing-source", file + """  object Gone: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'nothere.txt'
  end
""", 1, ["14:5: error: Gone: the source file {app}\\nothere.txt does not exist"]),
            ("missing-folder", """  object Tree: TInstallFileGroup
    Container = Install1
    IncludeFolder = 'nofolder'
  end
""", 1, ["10:5: error: Tree: The folder {work}\\nofolder that the file group Tree includes "
         "does not exist", "2:3: warning: Install1: the project installs no files"]),
            ("duplicate-id", file + """  object One: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'A.txt'
    UniqueID = 4
  end
  object Two: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'b.txt'
    UniqueID = 4
  end
""", 1, ["21:5: error: Two: the UniqueID 4 is taken by One (line 15) already: each file needs "
         "its own, or none for the next free one"]),
            ("link-variable", file + """  object MainGroup: TMainLinkGroup
    Container = Install1
  end
  object Link: TInstallMainLink
    Container = MainGroup
    LinkName = 'Notes.lnk'
    Parameters = '%a\\notes.ini %x'
  end
""", 1, ["17:5: error: Link: unknown %-variable %x in Parameters (known: %a %b %c %d %f %i %m "
         "%p %s %w %%)", "2:3: warning: Install1: the project installs no files"]),
            ("dest-variable", """  object Files: TInstallFileGroup
    Container = Install1
    DestDir = '\\%p\\Data'
  end
""", 1, ["10:5: error: Files: %p in DestDir: a destination takes no %-variables; its folder "
         "is named by DestDirType", "2:3: warning: Install1: the project installs no files"]),
            ("registry-variable", """  object Key: TInstallRegistry
    Container = Install1
    Key = '\\Software\\Author Test'
    Entries = <
      item
        Ident = 'Path'
        PathSpecifier = psProgramFiles
        Text = '%p\\%q'
      end>
  end
""", 1, ["11:5: error: Key: unknown %-variable %q in the value Path (a value with a "
         "PathSpecifier knows %p, its folder, and %%)",
         "2:3: warning: Install1: the project installs no files"]),
            ("no-files", "", 0, ["2:3: warning: Install1: the project installs no files"]),
            ("include-takes-nothing", """  object Tree: TInstallFileGroup
    Container = Install1
    IncludeFolder = 'app\\only tmp'
    ExcludeMasks = '*.tmp'
  end
""", 0, ["10:5: warning: Tree: the folder {app}\\only tmp holds no file that the include "
         "takes", "2:3: warning: Install1: the project installs no files"]),
            ("no-engine", "object Form1: TForm1\nend\n", 1,
             ["1:1: error: Form1: the project has no TInstall component: there is nothing to "
              "install or build"]),
            ("net-without-location", file + """  object Net: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'A.txt'
  end
""", 1, ["5:5: error: Install1: a dtWeb distribution needs the internet location of its "
         "files: set NetLocation to a TNetInstallLocation whose LoginInformation names the "
         "server"]),
            # In a distribution whose files travel on the net only when they say so, a project of
            # local files needs no location.
            ("local-files-of-a-net-distribution", file + """  object Local: TInstallFile
    Container = Files
    IncludeFromDir = 'app'
    FileName = 'A.txt'
  end
""", 0, []),
            ("misplaced-end", """  object Files: TInstallFileGroup
    Container = Install1
    object Inner: TInstallFile
      FileName = 'A.txt'
  end
""", 1, ["12:3: this 'end' closes object Inner (begun at line 10) but stands in another "
         "column: an 'end' is missing, or one too many, above it"]),
        ]
        app = winetest.Wine.winpath(os.path.join(self.work, "app"))
        work = winetest.Wine.winpath(self.work)
        for name, body, rc, expected in cases:
            with self.subTest(name):
                path = self.project(name + ".bwp", body)
                distribution = {"net-without-location": "dtWeb",
                                "local-files-of-a-net-distribution": "dtTraditionalNet"}
                if name in distribution:
                    with open(path, encoding="utf-8") as f:
                        text = f.read().replace("    DestDir = '\\Author Test'\n",
                                                "    DestDir = '\\Author Test'\n"
                                                "    DistributeType = %s\n" % distribution[name])
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                result = self.tool("check", path)
                self.assertEqual(result.rc, rc, result)
                lines = [line for line in (result.out + result.err).splitlines()
                         if line.startswith(path)]
                prefix = path + ":"
                self.assertEqual(sorted(line[len(prefix):] for line in lines
                                        if line[len(prefix):][:1].isdigit()),
                                 sorted(e.format(app=app, work=work) for e in expected),
                                 result)


if __name__ == "__main__":
    unittest.main()

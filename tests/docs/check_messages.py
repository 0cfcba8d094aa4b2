#!/usr/bin/env python3
"""The messages that docs/ quotes are the programs' own: every text in double quotes in the
documentation (outside code blocks) of four words or more, and every message of a table of
messages (its first column headed "Message" or "Finding"), must be a string of the sources, with
the documentation's placeholders (..., <name>, PATH, N, a file name such as setup.exe) standing
for what the program puts in (%s, %d, or a piece it joins to the text). A quote that is no
program's text fails, with its page: the message changed, or the page was written from memory.

Usage: check_messages.py SOURCE_ROOT"""

import glob
import os
import re
import sys

SOURCES = ["app", "archive", "common", "components", "engine", "loader", "net", "paths", "rtl",
           "system", "tools", "translate", "ui", "uninstaller"]
DIRECTIVE = re.compile(r"(%(?:\.\d+)?[sdufx])")
PLACEHOLDER = re.compile(r"\.\.\.|<[^>]+>|\b[A-Z][A-Z_]+\b|\b[A-Z]\b|\b[\w-]+\.(?:exe|1|txt|lst|dll|bwp|INF|ERR)\b")


def program_strings(root):
    """{source file: its string literals in order}, adjacent literals joined, escapes read."""
    found = {}
    for folder in SOURCES:
        for path in glob.glob(os.path.join(root, folder, "**", "*.[ch]*"), recursive=True):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in re.finditer(r'(?:L?"(?:[^"\\\n]|\\.)*"\s*)+', text):
                s = "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', m.group(0)))
                found.setdefault(path, []).append(re.sub(r"\\(.)", lambda x: {"n": "\n", "t": "\t"}.get(
                    x.group(1), x.group(1)), s))
    return found


def doc_quotes(root):
    """(page, quote) for every double-quoted text of four words or more outside code blocks;
    a quote may run over the lines of its paragraph."""
    for page in sorted(glob.glob(os.path.join(root, "docs", "*.md"))):
        with open(page, encoding="utf-8") as f:
            text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
        for paragraph in re.split(r"\n\s*\n", text):
            # The first column of a table of messages holds a message a row.
            rows = paragraph.strip().split("\n")
            if re.match(r"\|\s*(Message|Finding)\s*\|", rows[0]):
                for row in rows[2:]:
                    cell = row.split(" | ")[0].lstrip("| ").strip()
                    if cell.startswith("`") and cell.endswith("`"):
                        cell = cell[1:-1]
                    if cell.startswith('"'):
                        continue  # quoted: found below
                    yield os.path.basename(page), cell.replace("\\|", "|")
            paragraph = re.sub(r"\s*\n\s*", " ", paragraph)
            for quote in re.findall(r'"([^"]+)"', paragraph):
                if len(quote.split()) >= 4 and quote[0].isalpha():
                    yield os.path.basename(page), quote


def main(root):
    by_file = program_strings(root)
    strings = [s for literals in by_file.values() for s in literals]
    # Each file's literals in order, for messages joined from pieces in one place.
    joined = ["\0".join(literals) for literals in by_file.values()]
    patterns = []
    for s in strings:
        if len(s) > 10:
            pieces = DIRECTIVE.split(s)
            patterns.append(re.compile("".join(
                ".+?" if DIRECTIVE.fullmatch(p) else re.escape(p.replace("%%", "%"))
                for p in pieces) + r"\Z", re.S))

    def known(quote):
        if any(p.match(quote) for p in patterns):
            return True
        # A message the program joins from pieces in one place: the pieces between the
        # placeholders stand in this order among the literals of one source file.
        pieces = [p.strip(" .,:;()`") for p in PLACEHOLDER.split(quote)]
        pieces = [p for p in pieces if len(p) >= 4]
        pieces_in_order = re.compile(".*?".join(map(re.escape, pieces)), re.S)
        return bool(pieces) and any(pieces_in_order.search(text) for text in joined)

    quotes = list(doc_quotes(root))
    unknown = [(page, quote) for page, quote in quotes if not known(quote)]
    for page, quote in unknown:
        print(f"docs/{page}: \"{quote}\" is not a text of the programs")
    print(f"{len(quotes) - len(unknown)} of {len(quotes)} quoted messages are the programs' own")
    return 1 if unknown or not quotes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

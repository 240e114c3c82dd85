#!/usr/bin/env python3
"""Lists every #include that points up a floor of the program, or sideways between
the two engine floors, and exits 1 when there is one.

Each folder is a floor; a file may include its own floor and the floors below it.
The libraries' link graph catches most upward calls, but a header-only include (a
type, an inline function) links fine, so this check names the file and line.
"""
import pathlib
import re
import sys

# Bottom first. Folders on one row are side by side: neither may include the other.
FLOORS = [
    ["platform"],
    ["model"],
    ["paint", "render"],
    ["io", "link"],
    ["session"],
    ["interaction"],
    ["tools"],
    ["app"],
    ["cli", "ui", "plugins", "hosts"],
]

RANK = {folder: rank for rank, row in enumerate(FLOORS) for folder in row}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"')


def violations(root):
    for folder, rank in RANK.items():
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) not in RANK:
                    continue
                target = match.group(1)
                if target != folder and RANK[target] >= rank:
                    yield f"{path.relative_to(root)}:{number}: {folder}/ includes {target}/: {line.strip()}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = list(violations(root))
    for text in found:
        print(text)
    if found:
        print(f"{len(found)} include(s) point up or across a floor", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

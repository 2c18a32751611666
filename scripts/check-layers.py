#!/usr/bin/env python3
"""Checks that every source file includes only what its layer may see.

support < data < text < vantu (root records, then its folders in the order below).
A file may include its own folder, the vantu root, the layers above it and the
folders listed before its own. Prints every offending include; exits 1 if any.
"""
import pathlib
import re
import sys

VANTU_FOLDERS = ["metrics", "inputs", "evaluation", "report", "scoring", "features",
                 "analysis", "line_by_line", "challenge", "cli"]
LAYERS = ["support", "data", "text", "vantu"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rank(path):
    """(layer index, vantu folder index) of a path relative to src/; root vantu files are -1."""
    parts = path.split("/")
    layer = LAYERS.index(parts[0]) if parts[0] in LAYERS else None
    if layer is None:
        return None
    if parts[0] != "vantu":
        return (layer, -1)
    if len(parts) == 2:
        return (layer, -1)
    if parts[1] not in VANTU_FOLDERS:
        return None
    return (layer, VANTU_FOLDERS.index(parts[1]))


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = []
    for file in sorted(src.rglob("*.[ch]pp")):
        own_path = file.relative_to(src).as_posix()
        own = rank(own_path)
        if own is None:
            problems.append(f"{own_path}: not in a known layer or folder")
            continue
        for number, line in enumerate(file.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = rank(match.group(1))
            if target is None:
                problems.append(f"{own_path}:{number}: unknown include {match.group(1)}")
            elif target[0] > own[0] or (target[0] == own[0] == LAYERS.index("vantu")
                                        and target[1] > own[1]):
                problems.append(f"{own_path}:{number}: may not include {match.group(1)}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

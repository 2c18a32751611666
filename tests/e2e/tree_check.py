"""Checks of the directory trees an end-to-end case wrote, and reruns of the binary, for
the cases' check.py files."""
import os
import subprocess
import sys


def tree(root):
    """The paths under `root`, relative to it and sorted; directories end with "/"."""
    paths = []
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        prefix = "" if relative == "." else relative + "/"
        paths += [prefix + name + "/" for name in subdirectories]
        paths += [prefix + name for name in files]
    return sorted(paths)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def check_tree(actual, expected):
    """Exits with a message unless `actual` holds exactly the directories and files of
    `expected`, every file with the same bytes."""
    actual_paths, expected_paths = tree(actual), tree(expected)
    if actual_paths != expected_paths:
        sys.exit("%s holds %r, expected %r" % (actual, actual_paths, expected_paths))
    for path in expected_paths:
        if not path.endswith("/"):
            got, wanted = read_bytes(os.path.join(actual, path)), read_bytes(os.path.join(expected, path))
            if got != wanted:
                sys.exit("%s/%s differs: %r, expected %r" % (actual, path, got, wanted))


def check_absent(*paths):
    for path in paths:
        if os.path.lexists(path):
            sys.exit(path + " should not exist")


def run_vantu(args, cwd="."):
    """Runs the binary under test; returns the completed process (stdout and stderr as text)."""
    return subprocess.run([os.environ["VANTU_BINARY"]] + args, cwd=cwd, capture_output=True,
                          text=True, timeout=120)

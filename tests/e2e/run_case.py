#!/usr/bin/env python3
"""Runs one end-to-end case: the real vantu binary inside a case directory.

A case directory holds:
  cmd              the arguments, one per line (no shell is involved)
  stdin            optional: fed to standard input (otherwise it is empty)
  expected_stdout  optional: standard output must match it exactly
  expected_stderr  optional: standard error must match it exactly
  expected_exit    optional: the exit code (default 0)
The binary runs with the case directory as its working directory.
"""
import difflib
import os
import subprocess
import sys


def read_optional(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def show_diff(what, expected, actual):
    exp = expected.decode("utf-8", "replace").splitlines(keepends=True)
    act = actual.decode("utf-8", "replace").splitlines(keepends=True)
    sys.stderr.write(f"--- {what} differs:\n")
    sys.stderr.writelines(difflib.unified_diff(exp, act, "expected", "actual"))
    sys.stderr.write("\n")


def main():
    binary, case_dir = sys.argv[1], sys.argv[2]
    with open(os.path.join(case_dir, "cmd"), encoding="utf-8") as f:
        args = [line.rstrip("\n") for line in f if line.rstrip("\n") != ""]
    stdin = read_optional(os.path.join(case_dir, "stdin"), b"")
    env = dict(os.environ, LC_ALL="C.UTF-8", TERM="dumb")
    proc = subprocess.run([binary] + args, cwd=case_dir, input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    ok = True
    expected_exit = int(read_optional(os.path.join(case_dir, "expected_exit"), b"0").strip())
    if proc.returncode != expected_exit:
        sys.stderr.write(f"exit code: expected {expected_exit}, got {proc.returncode}\n")
        ok = False
    for name, actual in (("stdout", proc.stdout), ("stderr", proc.stderr)):
        expected = read_optional(os.path.join(case_dir, f"expected_{name}"))
        if expected is not None and expected != actual:
            show_diff(name, expected, actual)
            ok = False
    if not ok:
        sys.stderr.write("stderr was:\n" + proc.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

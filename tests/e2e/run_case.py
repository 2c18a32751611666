#!/usr/bin/env python3
"""Runs one end-to-end case: the real vantu binary inside a case directory.

A case directory holds:
  cmd              the arguments, one per line (no shell is involved)
  stdin            optional: fed to standard input (otherwise it is empty)
  expected_stdout  optional: standard output must match it exactly
  expected_stderr  optional: standard error must match it exactly
  expected_exit    optional: the exit code (default 0)
  check.py         optional: run with python3 after the binary, in the same directory;
                   it checks the files the run wrote and must exit with 0; it can
                   import the helper modules beside this runner (png_check.py,
                   tree_check.py) and finds the binary in the environment variable
                   VANTU_BINARY, to run it again
  tmpdir_left_empty  optional marker: the run must leave its TMPDIR empty
  bin/             optional: programs found on PATH before the system's (a fake tput)
  base             optional: the directory of a shared challenge, relative to the
                   directory of this runner (such as `bases/validate-challenge`); its
                   files are laid under the case's own, which replace any of the same name
The binary runs in a fresh copy of the case directory, so a run that writes files
never touches the source tree, with TMPDIR set to a fresh empty directory beside it.
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile


def read_optional(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


E2E_DIRECTORY = os.path.dirname(os.path.abspath(__file__))


def lay_out_case(case_dir, work_dir):
    """Makes `work_dir` a copy of the case: the files of its base, if it names one, then
    its own files over them (the `base` file itself left out)."""
    base = read_optional(os.path.join(case_dir, "base"))
    if base is not None:
        shutil.copytree(os.path.join(E2E_DIRECTORY, base.decode("utf-8").strip()), work_dir, symlinks=True)
    top = os.path.abspath(case_dir)
    shutil.copytree(case_dir, work_dir, symlinks=True, dirs_exist_ok=True,
                    ignore=lambda directory, names: ["base"] if os.path.abspath(directory) == top else [])


def show_diff(what, expected, actual):
    exp = expected.decode("utf-8", "replace").splitlines(keepends=True)
    act = actual.decode("utf-8", "replace").splitlines(keepends=True)
    sys.stderr.write(f"--- {what} differs:\n")
    sys.stderr.writelines(difflib.unified_diff(exp, act, "expected", "actual"))
    sys.stderr.write("\n")


def outputs_match(case_dir, proc, expand=lambda data: data, default_exit=0):
    """Whether the exit code, standard output and standard error are the expected ones
    (each expected text passed through `expand` first); shows every difference."""
    ok = True
    expected_exit = int(read_optional(os.path.join(case_dir, "expected_exit"), str(default_exit).encode()).strip())
    if proc.returncode != expected_exit:
        sys.stderr.write(f"exit code: expected {expected_exit}, got {proc.returncode}\n")
        ok = False
    for name, actual in (("stdout", proc.stdout), ("stderr", proc.stderr)):
        expected = read_optional(os.path.join(case_dir, f"expected_{name}"))
        if expected is not None and expand(expected) != actual:
            show_diff(name, expand(expected), actual)
            ok = False
    return ok


def main():
    binary, case_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="vantu-e2e-") as scratch:
        work_dir = os.path.join(scratch, "case")
        lay_out_case(case_dir, work_dir)
        tmp_dir = os.path.join(scratch, "tmp")
        os.mkdir(tmp_dir)
        return run_case(binary, work_dir, tmp_dir)


def run_case(binary, case_dir, tmp_dir):
    with open(os.path.join(case_dir, "cmd"), encoding="utf-8") as f:
        args = [line.rstrip("\n") for line in f if line.rstrip("\n") != ""]
    stdin = read_optional(os.path.join(case_dir, "stdin"), b"")
    env = dict(os.environ, LC_ALL="C.UTF-8", TERM="dumb", TMPDIR=tmp_dir)
    programs = os.path.join(case_dir, "bin")
    if os.path.isdir(programs):
        env["PATH"] = programs + os.pathsep + env.get("PATH", "")
    proc = subprocess.run([binary] + args, cwd=case_dir, input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    ok = outputs_match(case_dir, proc)
    if os.path.exists(os.path.join(case_dir, "tmpdir_left_empty")) and os.listdir(tmp_dir):
        sys.stderr.write(f"TMPDIR not left empty: {sorted(os.listdir(tmp_dir))}\n")
        ok = False
    check = os.path.join(case_dir, "check.py")
    if os.path.exists(check):
        # The checks may import the helpers that sit beside this runner (png_check.py).
        env = dict(env, PYTHONPATH=os.path.dirname(os.path.abspath(__file__)), VANTU_BINARY=binary)
        checked = subprocess.run([sys.executable, check], cwd=case_dir, env=env, timeout=120)
        if checked.returncode != 0:
            sys.stderr.write("check.py failed\n")
            ok = False
    if not ok:
        sys.stderr.write("stderr was:\n" + proc.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

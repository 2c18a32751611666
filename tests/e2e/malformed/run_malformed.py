#!/usr/bin/env python3
"""Runs one case of the malformed-input corpus on the real vantu binary.

Each directory beside this file is one case, laid out as for run_case.py (`cmd`,
optional `stdin`, `expected_stdout`, `expected_stderr`, `expected_exit`, which defaults
to 1 here, `base`, and files), with an optional `setup` file of steps that git cannot
store, one per line:
  fifo PATH [SOURCE]   PATH is made a FIFO; SOURCE (a file of the case) is written into
                       it while the binary runs, or nothing when SOURCE is not given
  symlink PATH TARGET  PATH is made a symbolic link to TARGET (such as /dev/zero)
  stdin PATH           standard input is read from PATH (such as /dev/zero)
  stdout full|closed   standard output is /dev/full, or closed
  memory MEGABYTES     the binary's address space is limited (the case is skipped in a
                       sanitizer build, whose shadow memory needs more)
  env NAME VALUE       the environment variable NAME is set to VALUE
Every case runs in a fresh copy of its directory with HOME and TMPDIR inside that
scratch directory, under strace: a case fails when the binary creates, changes, renames
or removes anything outside the scratch directory. LeakSanitizer cannot work under
ptrace, so a sanitizer build runs each case twice: once as it is, leaks checked, and once
under strace with leak checking off.

  run_malformed.py [--sanitized] VANTU_BINARY CASE_DIRECTORY

--sanitized: the binary is a sanitizer build. The exit code is 0 when the case passed,
1 when it failed and 77 when this build cannot run it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from run_case import lay_out_case, outputs_match  # noqa: E402

# The system calls that change the file system, with the argument positions of their paths.
CHANGING_CALLS = ("open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,"
                  "rmdir,symlink,symlinkat,link,linkat,chmod,fchmodat,truncate,mknod,mknodat")
CALL = re.compile(r'^(?:\d+ +)?(\w+)\((.*)')
# A path argument, after the directory descriptor it is relative to when there is one.
PATH = re.compile(r'(?:\d+<([^>]*)>, )?"((?:[^"\\]|\\.)*)"')
# The calls whose first path is only read: the target of a link.
LAST_PATH_ONLY = ("symlink", "symlinkat", "link", "linkat")
DEVICES_WRITTEN = ("/dev/null", "/dev/full", "/dev/tty", "/dev/stdout", "/dev/stderr", "/proc/self/fd/")
SKIPPED = 77


def read_optional(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def unescape(text):
    return text.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1", "replace").decode(
        "utf-8", "replace")


def outside(path, directory, scratch):
    """Whether a path that a call changed lies outside the scratch directory."""
    if path.startswith(DEVICES_WRITTEN):
        return False
    full = os.path.normpath(os.path.join(directory, path))
    return not (full == scratch or full.startswith(scratch + os.sep))


def changes_outside(trace_path, cwd, scratch):
    """The changes of the file system, in the strace log, that fall outside the scratch
    directory. A call cut in two by another thread is judged by its first half."""
    found = []
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            call = CALL.match(line)
            if not call or "= -1 " in line or "resumed>" in line:
                continue
            name, arguments = call.groups()
            if name.startswith("open") and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", arguments):
                continue
            paths = PATH.findall(arguments)
            if name in LAST_PATH_ONLY:
                paths = paths[-1:]
            if any(outside(unescape(path), directory or cwd, scratch) for directory, path in paths):
                found.append(line.strip())
    return found


def fifo_writer(path, source):
    """Writes the source's bytes into the FIFO once it is opened for reading."""
    def write():
        try:
            with open(path, "wb") as fifo:
                if source is not None:
                    with open(source, "rb") as f:
                        fifo.write(f.read())
        except BrokenPipeError:
            pass  # the binary stopped reading
    thread = threading.Thread(target=write, daemon=True)
    thread.start()
    return thread


def release_writer(path, thread):
    """Ends a writer whose FIFO the binary never opened, by opening it for reading."""
    if thread.is_alive():
        reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        thread.join(timeout=5)
        os.close(reader)


class Skipped(Exception):
    pass


def run_in_scratch(binary, case_dir, scratch, sanitizer_build, traced=True):
    """Runs the case in a copy inside `scratch`; returns the finished process, the copy's
    directory and the strace log (None when not traced). Raises Skipped for a case this
    build cannot run."""
    work = os.path.join(scratch, "case")
    lay_out_case(case_dir, work)
    for directory in ("tmp", "home"):
        os.mkdir(os.path.join(scratch, directory))
    stdout_target, stdin_path, memory, writers, variables = None, None, None, [], {}
    for step in (read_optional(os.path.join(work, "setup")) or b"").decode().splitlines():
        words = step.split()
        if not words:
            continue
        if words[0] == "fifo":
            path = os.path.join(work, words[1])
            os.mkfifo(path)
            writers.append((path, os.path.join(work, words[2]) if len(words) > 2 else None))
        elif words[0] == "symlink":
            os.symlink(words[2], os.path.join(work, words[1]))
        elif words[0] == "stdin":
            stdin_path = words[1]
        elif words[0] == "stdout":
            stdout_target = words[1]
        elif words[0] == "memory":
            if sanitizer_build:
                raise Skipped("no address-space limit under the sanitizers")
            memory = int(words[1]) * 1024 * 1024
        elif words[0] == "env":
            variables[words[1]] = words[2]
        else:
            raise ValueError(f"unknown setup step: {step}")

    with open(os.path.join(work, "cmd"), encoding="utf-8") as f:
        args = [line.rstrip("\n") for line in f if line.rstrip("\n") != ""]
    stdin = read_optional(os.path.join(work, "stdin")) or b""
    env = dict(os.environ, LC_ALL="C.UTF-8", TERM="dumb", TMPDIR=os.path.join(scratch, "tmp"),
               HOME=os.path.join(scratch, "home"), **variables)
    trace = os.path.join(scratch, "strace.log") if traced else None
    command = []
    if traced:
        command = ["strace", "-f", "-qq", "-y", "-s", "4096", "-e", "trace=" + CHANGING_CALLS, "-o", trace]
        if sanitizer_build:
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    if memory is not None:
        command += ["prlimit", f"--as={memory}", "--"]
    command += [binary] + args
    if stdout_target == "closed":
        command = ["sh", "-c", 'exec "$@" >&-', "sh"] + command

    threads = [fifo_writer(path, source) for path, source in writers]
    with open("/dev/full", "wb") if stdout_target == "full" else open(os.devnull, "rb") as full, \
            open(stdin_path or os.devnull, "rb") as source:
        streams = dict(stdin=source) if stdin_path else dict(input=stdin)
        proc = subprocess.run(command, cwd=work, env=env, timeout=300, stderr=subprocess.PIPE,
                              stdout=full if stdout_target == "full" else subprocess.PIPE, **streams)
    if proc.stdout is None:
        proc.stdout = b""
    for (path, _), thread in zip(writers, threads):
        release_writer(path, thread)
    return proc, work, trace


def run_one(binary, case_dir, sanitizer_build):
    """(passed, report) of the case; raises Skipped for a case this build cannot run."""
    report, ok = [], True
    for traced in (False, True) if sanitizer_build else (True,):
        with tempfile.TemporaryDirectory(prefix="vantu-malformed-") as scratch:
            scratch = os.path.realpath(scratch)
            proc, work, trace = run_in_scratch(binary, case_dir, scratch, sanitizer_build, traced)
            passed = outputs_match(work, proc, default_exit=1)
            changes = changes_outside(trace, work, scratch) if traced else []
            if changes:
                passed = False
                report.append("changed outside the scratch directory:\n  " + "\n  ".join(changes))
            if not passed:
                ok = False
                report.append(("under strace, " if traced else "") + "stderr was:\n" +
                              proc.stderr.decode("utf-8", "replace"))
    return ok, "\n".join(report)


def main():
    arguments = sys.argv[1:]
    sanitizer_build = arguments[:1] == ["--sanitized"]
    binary, case_dir = (os.path.abspath(argument) for argument in arguments[sanitizer_build:])
    if shutil.which("strace") is None:
        sys.stderr.write("strace is needed (scripts/install-deps.sh installs it)\n")
        return 1
    try:
        ok, report = run_one(binary, case_dir, sanitizer_build)
    except Skipped as skipped:
        print(f"skipped: {skipped}")
        return SKIPPED
    if not ok:
        sys.stderr.write(report + "\n")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the examples of README.md with the real vantu binary and compares what they print.

An example is a fenced block whose info string is `console`:

    ```console
    $ vantu --out-directory translation --line-by-line
    1.0	Der Zug ...
    ```

Each line that starts with "$ " is a command (a line ending in a backslash continues on
the next one); the lines after it, up to the next command, are everything it prints,
standard output and standard error together, exactly. A block right after the line
"<!-- not run: REASON -->" is shown only and never run (a submission needs a platform).

All blocks run in order in one scratch copy of the examples directory, each as one bash
script in the directory `examples` of the copy, so files written by one example are
there for the next and `cd` or `echo $?` work as in a terminal. `vantu` is the binary
under test, first on PATH; TERM is "dumb", so rows are never coloured. Every command
must exit with 0, unless the next command of its block is `echo $?`, which shows the
exit code.

Usage: run_readme_examples.py [--show-actual] VANTU-BINARY README EXAMPLES-DIRECTORY
With --show-actual nothing is compared: every command is printed with what it printed, for
writing an example.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = "```"
NOT_RUN = re.compile(r"^<!-- not run: .+ -->$")
PROMPT = "$ "


class Command:
    def __init__(self, line_number, text):
        self.line_number = line_number
        self.text = text
        self.expected = []


class Block:
    def __init__(self, line_number):
        self.line_number = line_number
        self.commands = []


def console_blocks(readme_lines):
    """The console blocks to run, each with its commands and their expected lines."""
    blocks = []
    previous = ""
    index = 0
    while index < len(readme_lines):
        line = readme_lines[index]
        index += 1
        if line.strip() and not line.startswith(FENCE):
            previous = line.strip()
        if not line.startswith(FENCE):
            continue
        info = line[len(FENCE):].strip()
        body_start = index
        while index < len(readme_lines) and not readme_lines[index].startswith(FENCE):
            index += 1
        body = readme_lines[body_start:index]
        index += 1
        if info == "console" and not NOT_RUN.match(previous):
            blocks.append(parse_block(body_start, body))
        previous = ""
    return blocks


def parse_block(first_line_index, body):
    block = Block(first_line_index)
    line = 0
    while line < len(body):
        text = body[line]
        if text.startswith(PROMPT):
            command = Command(first_line_index + line + 1, text[len(PROMPT):])
            while command.text.endswith("\\") and line + 1 < len(body):
                line += 1
                command.text += "\n" + body[line]
            block.commands.append(command)
        elif block.commands:
            block.commands[-1].expected.append(text)
        else:
            raise ValueError(f"README line {first_line_index + line + 1}: a console block must begin with a command")
        line += 1
    return block


def block_script(block, results):
    """Bash that runs the commands one after another, each printing into its own file and
    leaving its exit code in another, with $? kept for the next command."""
    lines = ["( exit 0 )"]
    for number, command in enumerate(block.commands):
        output = os.path.join(results, f"{number}.out")
        status = os.path.join(results, f"{number}.status")
        lines.append("{\n" + command.text + "\n} >'" + output + "' 2>&1")
        lines.append(f"echo $? >'{status}'; ( exit \"$(cat '{status}')\" )")
    return "\n".join(lines) + "\n"


def expected_text(command):
    return "".join(line + "\n" for line in command.expected)


def check_block(block, work_dir, env, scratch, show_actual):
    results = tempfile.mkdtemp(dir=scratch)
    subprocess.run(["bash", "-c", block_script(block, results)], cwd=work_dir, env=env,
                   stdin=subprocess.DEVNULL, timeout=300, check=False)
    ok = True
    for number, command in enumerate(block.commands):
        with open(os.path.join(results, f"{number}.out"), encoding="utf-8", errors="replace") as f:
            actual = f.read()
        with open(os.path.join(results, f"{number}.status"), encoding="utf-8") as f:
            status = int(f.read().strip())
        shows_status = number + 1 < len(block.commands) and block.commands[number + 1].text == "echo $?"
        where = f"README line {command.line_number}: $ {command.text}"
        if show_actual:
            sys.stdout.write(f"{where}\n[exit {status}]\n{actual}\n")
            continue
        if status != 0 and not shows_status:
            sys.stderr.write(f"{where}\n  exited with {status}; a failing example is followed by `echo $?`\n")
            ok = False
        expected = expected_text(command)
        if actual != expected:
            sys.stderr.write(f"{where}\n  prints something else:\n")
            sys.stderr.writelines(difflib.unified_diff(expected.splitlines(keepends=True),
                                                       actual.splitlines(keepends=True), "README", "actual"))
            sys.stderr.write("\n")
            ok = False
    return ok


def main():
    arguments = sys.argv[1:]
    show_actual = arguments[:1] == ["--show-actual"]
    if show_actual:
        arguments = arguments[1:]
    binary, readme, examples = os.path.abspath(arguments[0]), arguments[1], arguments[2]
    with open(readme, encoding="utf-8") as f:
        blocks = console_blocks(f.read().split("\n"))
    if not blocks:
        sys.stderr.write(f"no console examples found in {readme}\n")
        return 1
    with tempfile.TemporaryDirectory(prefix="vantu-readme-") as scratch:
        work_dir = os.path.join(scratch, "examples")
        shutil.copytree(examples, work_dir, symlinks=True)
        programs = os.path.join(scratch, "bin")
        os.mkdir(programs)
        os.symlink(binary, os.path.join(programs, "vantu"))
        for name in ("tmp", "home"):
            os.mkdir(os.path.join(scratch, name))
        env = dict(os.environ, PATH=programs + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8",
                   TERM="dumb", TMPDIR=os.path.join(scratch, "tmp"), HOME=os.path.join(scratch, "home"))
        ok = True
        for block in blocks:
            ok = check_block(block, work_dir, env, scratch, show_actual) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

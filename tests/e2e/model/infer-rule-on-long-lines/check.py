"""A rule that matches a whole long line, each character one repetition of its group,
prints the whole line: lines of 1,025 characters, 100 KB and 10 MB."""
import sys

from tree_check import run_vantu

for size in (1_025, 100_000, 10_000_000):
    line = ("ab" * size)[: size - 1] + "c"
    with open("test-A/out-a.tsv", "w") as f:
        f.write(line + "\n")
    run = run_vantu(["--infer", "model.yaml"])
    if (run.returncode, run.stderr, run.stdout) != (0, "", line + "\n"):
        sys.exit(f"a line of {size} characters: exit {run.returncode}, {len(run.stdout)} bytes out, "
                 f"stderr {run.stderr!r}")

"""A match of a whole long line, each word and blank one repetition of the group, is kept
whole: the scheme scores as plain BLEU does on lines of 1.4 KB, 100 KB and 10 MB."""
import random
import sys

from tree_check import run_vantu


def words(count, seed):
    rng = random.Random(seed)
    vocabulary = ["".join(rng.choice("abcdefgh") for _ in range(5)) for _ in range(4096)]
    return rng.choices(vocabulary, k=count)


for size in (1_400, 100_000, 10_000_000):
    expected = words(size // 6, size)
    output = [word if i % 10 else "x" for i, word in enumerate(expected)]
    for name, line in (("expected.tsv", expected), ("out.tsv", output)):
        with open("test-A/" + name, "w") as f:
            f.write(" ".join(line) + "\n")
    run = run_vantu(["-m", "BLEU:m<(\\w| )+>", "-m", "BLEU"])
    rows = run.stdout.splitlines()
    plain = rows[-1].split("\t")[-1] if rows else ""
    if (run.returncode, run.stderr, run.stdout) != (0, "", f"BLEU:m<(\\w| )+>\t{plain}\nBLEU\t{plain}\n"):
        sys.exit(f"lines of {size} bytes: exit {run.returncode}, stdout {run.stdout!r}, stderr {run.stderr!r}")

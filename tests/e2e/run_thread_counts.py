#!/usr/bin/env python3
"""Runs every command that works on threads on one thread and on several, over a
challenge made here of enough items to fill several batches of every stage, and checks
that each gives the same bytes on standard output and standard error and the same exit
code (0) whatever the number of threads.

Usage: run_thread_counts.py VANTU-BINARY
The number of threads is set by VANTU_THREADS.
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

# More than the batch of a stage (4096 items; the Cartesian pass of the worst features
# takes 256), so that each stage works on several; on one thread and on several.
ITEMS = 5000
THREADS = "5"
# The commands run at once (each alone on one thread, then on THREADS).
PARALLEL_COMMANDS = 4

# A few words in most items, the rest rare: with --cartesian only the common ones make
# pairs.
COMMON_WORDS = ["the", "a", "of", "to", ",", ".", "is", "and"]
RARE_WORDS = [f"w{i}" for i in range(300)]

COMMANDS = {
    "line by line": ["-l", "-m", "BLEU"],
    "line by line, filtered": ["-l", "-m", "BLEU", "--filter", "exp:w7"],
    "line by line, filtered by a pair": ["-l", "-m", "BLEU", "--cartesian", "--min-cartesian-frequency", "300",
                                         "--filter", "in<1>:of~~in<1>:to"],
    "line by line, worst features marked": ["-l", "-m", "BLEU", "--mark-worst-features"],
    "diff": ["-d", "other.tsv", "-m", "BLEU"],
    "diff, filtered": ["-d", "other.tsv", "-m", "BLEU", "--filter", "out:w5"],
    "worst features": ["-w", "-m", "BLEU"],
    "worst features with Cartesian pairs": ["-w", "-m", "BLEU", "--cartesian", "--min-cartesian-frequency", "300"],
    "most worsening features": ["--most-worsening-features", "other.tsv", "-m", "BLEU"],
    "oracle": ["--oracle-item-based", "--alt-out-file", "other.tsv", "--alt-out-file", "third.tsv", "-m", "BLEU"],
    "bootstrap": ["-m", "BLEU", "-B", "220"],
    "bootstrap of MSE": ["-m", "MSE", "-B", "220", "-o", "numbers.tsv", "-e", "expected-numbers.tsv"],
}


def word(rng):
    return rng.choice(COMMON_WORDS if rng.random() < 0.4 else RARE_WORDS)


def sentence(rng):
    return " ".join(word(rng) for _ in range(rng.randint(3, 8)))


def varied(rng, words):
    return " ".join(w if rng.random() < 0.7 else word(rng) for w in words.split())


def make_challenge(directory):
    rng = random.Random(29)
    test = os.path.join(directory, "test-A")
    os.makedirs(test)
    columns = {name: [] for name in ("in", "expected", "out", "other", "third", "expected-numbers", "numbers")}
    for _ in range(ITEMS):
        expected = sentence(rng)
        columns["in"].append(sentence(rng))
        columns["expected"].append(expected)
        for name in ("out", "other", "third"):
            columns[name].append(varied(rng, expected))
        value = rng.uniform(-100, 100)
        columns["expected-numbers"].append(f"{value:.3f}")
        columns["numbers"].append(f"{value + rng.uniform(-2, 2):.4f}")
    for name, lines in columns.items():
        with open(os.path.join(test, f"{name}.tsv"), "w") as f:
            f.write("\n".join(lines) + "\n")


def run(binary, directory, arguments, threads):
    environment = dict(os.environ, VANTU_THREADS=threads)
    return subprocess.run([binary, "--out-directory", directory] + arguments, cwd=directory, env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True)


def differences(binary, directory, name, arguments):
    """What differs between the command's runs on one thread and on several."""
    alone = run(binary, directory, arguments, "1")
    if alone.returncode != 0 or not alone.stdout:
        return [f"{name}: exit code {alone.returncode} on one thread, {len(alone.stdout)} bytes out\n"
                f"{alone.stderr.decode(errors='replace')}"]
    together = run(binary, directory, arguments, THREADS)
    return [f"{name}: {what} on {THREADS} threads differs from one thread's"
            for what in ("returncode", "stdout", "stderr") if getattr(alone, what) != getattr(together, what)]


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as directory:
        make_challenge(directory)
        # The commands only read the challenge: a few run side by side.
        with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_COMMANDS) as pool:
            found = pool.map(lambda command: differences(binary, directory, *command), COMMANDS.items())
            failures = [difference for command in found for difference in command]
    for failure in failures:
        sys.stderr.write(failure + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

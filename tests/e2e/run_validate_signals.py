#!/usr/bin/env python3
"""Ends `--validate` runs by a signal at many moments of their first milliseconds, while
their threads make the temporary copy of the expected data, and checks that each run
leaves nothing in the temporary directory and ends by the signal it was sent (or has
already ended well).

Usage: run_validate_signals.py VANTU-BINARY
"""
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ITEMS = 20000
RUNS = 1500
# The copy is made within the first milliseconds: the signals are sent between these.
FIRST_DELAY = 0.0005
LAST_DELAY = 0.007
SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
PARALLEL_RUNS = 8


def make_challenge(directory, items=ITEMS):
    rng = random.Random(11)
    words = [f"w{i}" for i in range(500)]
    for test in ("dev-0", "test-A"):
        os.makedirs(os.path.join(directory, test))
        for name in ("in.tsv", "expected.tsv"):
            with open(os.path.join(directory, test, name), "w") as f:
                f.writelines(" ".join(rng.choice(words) for _ in range(6)) + "\n" for _ in range(items))
    files = {"config.txt": "--metric BLEU --metric WER --metric BLEU:l --metric WER:l\n",
             "README.md": "# Sentences\n", ".gitignore": "*~\n"}
    for name, text in files.items():
        with open(os.path.join(directory, name), "w") as f:
            f.write(text)


def interrupted_run(binary, challenge, run):
    """What one run, sent a signal after its delay, leaves: its exit code, the signal,
    the delay and the names left in its temporary directory."""
    temporary = tempfile.mkdtemp(prefix="vantu-signals-")
    try:
        process = subprocess.Popen([binary, "--validate", "--expected-directory", challenge],
                                   env=dict(os.environ, TMPDIR=temporary), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        delay = FIRST_DELAY + (LAST_DELAY - FIRST_DELAY) * (run % 100) / 100
        sent = SIGNALS[run % len(SIGNALS)]
        time.sleep(delay)
        process.send_signal(sent)
        code = process.wait()
        left = []
        for root, directories, files in os.walk(temporary):
            left += [os.path.relpath(os.path.join(root, name), temporary) for name in directories + files]
        return code, sent, delay, sorted(left)
    finally:
        shutil.rmtree(temporary)


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as directory:
        challenge = os.path.join(directory, "challenge")
        make_challenge(challenge)
        whole = subprocess.run([binary, "--validate", "--expected-directory", challenge], capture_output=True)
        if whole.returncode != 0:
            sys.stderr.write(f"the challenge does not pass --validate: {whole.stderr.decode(errors='replace')}\n")
            return 1
        with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
            runs = list(pool.map(lambda run: interrupted_run(binary, challenge, run), range(RUNS)))
    failures = [f"{signal.Signals(sent).name} after {delay * 1000:.2f} ms: exit code {code}, left {left}"
                for code, sent, delay, left in runs if left or code not in (0, -sent)]
    for failure in failures:
        sys.stderr.write(failure + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

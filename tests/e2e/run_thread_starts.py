#!/usr/bin/env python3
"""Runs the commands that start threads where the system refuses some or all of them,
and checks that each prints exactly what it prints where every thread starts, with the
same exit code (0).

Two ways of refusing: VANTU_TEST_THREAD_STARTS=N, which lets the first N thread starts
of the run succeed and refuses every later one as the system would, for every N up to
more than a run starts; and a real limit on processes (RLIMIT_NPROC, as `ulimit -u`),
under which the runs go as an unprivileged user (nobody) when this script runs as root,
for whom the limit would not count.

Usage: run_thread_starts.py VANTU-BINARY
"""
import concurrent.futures
import os
import random
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_thread_counts  # noqa: E402
import run_validate_signals  # noqa: E402

# Past the cheap positions that a plain evaluation values on the calling thread, so that
# it reads and values in batches on threads.
NUMBERS = 200000
# Items of the validated challenge: two batches of its evaluations.
VALIDATED_ITEMS = 6000
# The threads of a run: VANTU_THREADS, or (None) as many as the CPUs it may run on.
THREAD_COUNTS = ("1", "5")
LIMITED_THREAD_COUNTS = ("1", None)
ALLOWED_STARTS = list(range(13)) + [16, 24, 40]
PROCESS_LIMITS = (2, 4, 8)
NOBODY = 65534
PARALLEL_RUNS = 4

COMMANDS = {
    "evaluation": ["-m", "BLEU"],
    "evaluation of many numbers": ["-m", "MSE", "-o", "many-numbers.tsv", "-e", "expected-many-numbers.tsv"],
    "line by line": ["-l", "-m", "BLEU", "-T", "13a"],
    "worst features": ["-w", "-m", "BLEU"],
    "diff": ["-d", "other.tsv", "-m", "BLEU"],
    "validation": ["--validate", "--expected-directory", "challenge"],
}


def make_data(directory):
    run_thread_counts.make_challenge(directory)
    rng = random.Random(31)
    with open(os.path.join(directory, "test-A", "expected-many-numbers.tsv"), "w") as expected, \
            open(os.path.join(directory, "test-A", "many-numbers.tsv"), "w") as output:
        for _ in range(NUMBERS):
            value = rng.uniform(-100, 100)
            expected.write(f"{value:.3f}\n")
            output.write(f"{value + rng.uniform(-2, 2):.4f}\n")
    run_validate_signals.make_challenge(os.path.join(directory, "challenge"), VALIDATED_ITEMS)


def environment(directory, threads, **more):
    temporary = os.path.join(directory, "tmp")
    # A sanitizer's leak check at the end starts a thread of its own.
    env = dict(os.environ, TMPDIR=temporary, ASAN_OPTIONS="detect_leaks=0", **more)
    env.pop("VANTU_THREADS", None)
    if threads is not None:
        env["VANTU_THREADS"] = threads
    return env


def run(binary, directory, arguments, env, preexec_fn=None, user=None):
    result = subprocess.run([binary, "--out-directory", directory] + arguments, cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=preexec_fn, user=user,
                            group=user, extra_groups=[] if user is not None else None)
    return result.returncode, result.stdout, result.stderr


def described(threads):
    return f"{threads} thread(s)" if threads else "the default count of threads"


def differences(name, threads, how, unlimited, limited):
    return [f"{name} on {described(threads)}, {how}: {what} differs from the unlimited run's"
            for what, a, b in zip(("exit code", "stdout", "stderr"), unlimited, limited) if a != b]


def unlimited_runs(binary, directory, failures):
    runs = {}
    for name, arguments in COMMANDS.items():
        for threads in set(THREAD_COUNTS + LIMITED_THREAD_COUNTS):
            runs[name, threads] = run(binary, directory, arguments, environment(directory, threads))
            code, _, err = runs[name, threads]
            if code != 0:
                failures.append(f"{name} on {described(threads)}: exit code {code}\n{err.decode(errors='replace')}")
    return runs


def runs_with_starts_allowed(binary, directory, unlimited):
    def compared(case):
        name, threads, allowed = case
        env = environment(directory, threads, VANTU_TEST_THREAD_STARTS=str(allowed))
        return differences(name, threads, f"{allowed} thread starts allowed", unlimited[name, threads],
                           run(binary, directory, COMMANDS[name], env))

    cases = [(name, threads, allowed) for name in COMMANDS for threads in THREAD_COUNTS for allowed in ALLOWED_STARTS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
        return [failure for found in pool.map(compared, cases) for failure in found]


def unprivileged_user():
    """The user the limited runs go as: nobody when this script runs as root (and may
    become nobody), else this one."""
    if os.geteuid() != 0:
        return None
    try:
        subprocess.run(["true"], user=NOBODY, group=NOBODY, extra_groups=[], check=True)
    except (OSError, subprocess.CalledProcessError) as error:
        sys.stderr.write(f"cannot run as user {NOBODY} ({error}): the limits on processes are not tried\n")
        return False
    return NOBODY


def runs_with_processes_limited(binary, directory, unlimited):
    """One run at a time, with no other thread in this process: the limit is set in the
    child between fork and exec."""
    user = unprivileged_user()
    if user is False:
        return []
    failures = []
    for limit in PROCESS_LIMITS:
        def limit_processes(limit=limit):
            resource.setrlimit(resource.RLIMIT_NPROC, (limit, limit))
        for name, arguments in COMMANDS.items():
            for threads in LIMITED_THREAD_COUNTS:
                limited = run(binary, directory, arguments, environment(directory, threads), limit_processes, user)
                failures += differences(name, threads, f"ulimit -u {limit}", unlimited[name, threads], limited)
    return failures


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        # Readable by the unprivileged user; its temporary directory writable by it.
        os.chmod(directory, 0o755)
        make_data(directory)
        os.makedirs(os.path.join(directory, "tmp"))
        os.chmod(os.path.join(directory, "tmp"), 0o777)
        unlimited = unlimited_runs(binary, directory, failures)
        failures += runs_with_starts_allowed(binary, directory, unlimited)
        failures += runs_with_processes_limited(binary, directory, unlimited)
    for failure in failures:
        sys.stderr.write(failure + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""The challenge that --init creates for a metric evaluates with that metric: its dev-0 and
test-A expected data, turned into the best possible output, give the best possible value
(1 where higher is better, 0 where lower is better)."""
import os
import re
import sys

from tree_check import run_vantu

LOWER_IS_BETTER = {"RMSE", "MSE", "WER", "CER", "LogLossHashed", "LogLoss", "MAE", "SMAPE",
                   "MultiLabel-LogLoss"}

# The schemes the listing does not show: other parameters, matching prefixes, metrics
# under Mean/, and the metric it leaves out.
BEYOND_THE_LISTING = [
    "LogLossHashed20", "Fuzzy/MultiLabel-F1.0", "CutLabel/MultiLabel-F1.0", "Smart/MultiLabel-F1.0",
    "Harden/MultiLabel-F1.0", "MultiLabel-LogLoss", "Mean/WER", "Mean/CER",
]


def listed_schemes():
    """The scheme of every entry of --list-metrics: the first line of each."""
    listing = run_vantu(["--list-metrics"])
    if listing.returncode != 0:
        sys.exit("--list-metrics failed: " + listing.stderr)
    return [entry.split("\n")[0] for entry in listing.stdout.split("\n\n\n")]


def metric_name(scheme):
    name = scheme.split(":")[0]
    name = name[len("Mean/"):] if name.startswith("Mean/") else name
    name = re.sub(r"^(Fuzzy|CutLabel|Smart|Harden)/", "", name)
    return re.sub(r"[0-9.]+$", "", name) if re.search(r"(Hashed|-F)[0-9.]+$", name) else name


def best_output_line(name, expected):
    """The output that scores best against an expected line: clippings without their
    margins for ClippEU, the word with probability 1 for the hashed metrics."""
    if name == "ClippEU":
        return " ".join(re.sub(r"/[0-9]+$", "", clipping) for clipping in expected.split())
    if name in ("LogLossHashed", "LikelihoodHashed"):
        return expected + ":1.0"
    return expected


def check(index, scheme):
    directory = "challenge-%d" % index
    created = run_vantu(["--init", "--expected-directory", directory, "--metric", scheme])
    if created.returncode != 0:
        return "--init failed: " + created.stderr
    name = metric_name(scheme)
    best = 0.0 if name in LOWER_IS_BETTER else 1.0
    for test in ("dev-0", "test-A"):
        with open(os.path.join(directory, test, "expected.tsv"), encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
        with open(os.path.join(directory, test, "out.tsv"), "w", encoding="utf-8") as f:
            f.writelines(best_output_line(name, line) + "\n" for line in lines)
        run = run_vantu(["--test-name", test], cwd=directory)
        if run.returncode != 0:
            return "%s: %s" % (test, run.stderr)
        if abs(float(run.stdout) - best) >= 1e-4:
            return "%s: %s, expected %s" % (test, run.stdout.strip(), best)
    return None


failures = [(scheme, problem) for index, scheme in enumerate(listed_schemes() + BEYOND_THE_LISTING)
            if (problem := check(index, scheme)) is not None]
for scheme, problem in failures:
    print(scheme + ": " + problem, file=sys.stderr)
sys.exit(1 if failures else 0)

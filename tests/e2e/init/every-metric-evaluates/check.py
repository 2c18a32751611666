"""The challenge that --init creates for a metric evaluates with that metric: its dev-0 and
test-A expected data, turned into the best possible output, give the best possible value
(1 where higher is better, 0 where lower is better)."""
import concurrent.futures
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
    validated = run_vantu(["--validate", "--expected-directory", directory])
    if validated.returncode != 0:
        return "--validate failed: " + validated.stderr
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


# Every metric once more under Mean/: the mean of the per-item scores is defined for WER,
# CER and MultiLabel-F only. --init creates (and the challenge evaluates) exactly those; for
# the others it refuses, as evaluation would, and creates nothing.
MEAN_DEFINED_FOR = {"WER", "CER", "MultiLabel-F"}
SCHEMES = listed_schemes() + BEYOND_THE_LISTING
MEAN_FORMS = ["Mean/" + scheme for scheme in SCHEMES]


def check_refused(index, scheme):
    directory = "refused-%d" % index
    created = run_vantu(["--init", "--expected-directory", directory, "--metric", scheme])
    expected = ("vantu: Cannot create a challenge for metric %s: Mean/ meta-metric defined only for "
                "MultiLabel-F1, WER and CER for the time being\n" % scheme.split(":")[0])
    if created.returncode != 1 or created.stderr != expected:
        return "--init not refused: exit %d, stderr %r" % (created.returncode, created.stderr)
    if os.path.lexists(directory):
        return "--init refused but created " + directory
    return None


def mean_is_defined(scheme):
    inner = scheme[len("Mean/"):]
    return not inner.startswith("Mean/") and metric_name(inner) in MEAN_DEFINED_FOR


def check_any(index, scheme):
    if scheme.startswith("Mean/") and not mean_is_defined(scheme):
        return check_refused(index, scheme)
    return check(index, scheme)


# Four at a time: each check is a few runs of the binary in a directory of its own.
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    problems = list(pool.map(check_any, *zip(*enumerate(SCHEMES + MEAN_FORMS))))
failures = [(scheme, problem) for scheme, problem in zip(SCHEMES + MEAN_FORMS, problems) if problem is not None]
for scheme, problem in failures:
    print(scheme + ": " + problem, file=sys.stderr)
sys.exit(1 if failures else 0)

#!/usr/bin/env bash
# Times --infer of a Release vantu on three generated outputs of N lines each (default
# 2M, about 60 bytes a line), with a model of three rules, and prints the wall time and
# peak resident memory, beside `paste` of the same files (reading and joining alone).
# Usage: bench/infer_bench.sh [path/to/vantu] [lines]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")
lines=${2:-2000000}

make_work_directory
mkdir -p "$work/test-A"

python3 - "$lines" "$work/test-A" <<'PY'
import random, sys
n, out = int(sys.argv[1]), sys.argv[2]
random.seed(5)
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "żółw", "über"]
for name in ("a", "b", "c"):
    with open(f"{out}/out-{name}.tsv", "w", encoding="utf-8") as f:
        for i in range(n):
            text = " ".join(random.choice(words) for _ in range(5))
            f.write(f"{i}\t{random.random():.6f}\t{text}\n")
PY
cat >"$work/model.yaml" <<'YAML'
- regex: ^[0-9]+
  out: out-a.tsv
- regex: '[0-9]\.[0-9]+'
  out: out-b.tsv
- regex: \b[a-z]{4}\b
  out: out-c.tsv
YAML

measure() {  # label command...
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/out.txt"
  read -r seconds rss <"$work/time.txt"
  printf '%-34s %7ss  %8s kB peak RSS  %s output lines\n' "$label:" "$seconds" "$rss" "$(wc -l <"$work/out.txt")"
}

measure "vantu --infer, 3 x $lines lines" bash -c 'cd "$1" && exec "$2" --infer model.yaml' _ "$work" "$vantu"
measure "paste of the same files" paste "$work/test-A/out-a.tsv" "$work/test-A/out-b.tsv" "$work/test-A/out-c.tsv"

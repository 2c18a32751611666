#!/usr/bin/env bash
# Times the evaluation road of a Release vantu on generated challenges and prints the
# wall time and peak resident memory of each run:
#   MSE over 1M and 10M lines (with the time of an awk one-liner computing the same mean),
#   corpus BLEU (no tokenizer) over 100k sentence pairs.
# Usage: bench/eval_bench.sh [path/to/vantu]   (default: build-release/vantu, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the command under /usr/bin/time and prints "label: value, wall s, peak RSS kB".
measure() {  # label command...
  local label=$1
  shift
  local value
  value=$(/usr/bin/time -f '%e %M' -o "$work/time.txt" "$@")
  read -r seconds rss <"$work/time.txt"
  printf '%-28s %-22s %6ss  %8s kB peak RSS\n' "$label:" "$value" "$seconds" "$rss"
}

# The same mean squared error by paste and awk, as a shell pipeline.
awk_mse_script='paste "$1/test-A/expected.tsv" "$1/test-A/out.tsv" | awk '"'"'{d=$1-$2; s+=d*d} END {print s/NR}'"'"

make_mse_challenge 1000000 "$work/mse1m"
make_mse_challenge 10000000 "$work/mse10m"
make_bleu_challenge 100000 "$work/bleu"

measure "vantu MSE 1M lines" "$vantu" --out-directory "$work/mse1m" -m MSE
measure "awk MSE 1M lines" bash -c "$awk_mse_script" _ "$work/mse1m"
measure "vantu MSE 10M lines" "$vantu" --out-directory "$work/mse10m" -m MSE
measure "awk MSE 10M lines" bash -c "$awk_mse_script" _ "$work/mse10m"
measure "vantu BLEU 100k pairs" "$vantu" --out-directory "$work/bleu" -m BLEU

#!/usr/bin/env bash
# Times --line-by-line of a Release vantu next to the plain evaluation of the same files,
# printing the wall time and peak resident memory of each run (rows go to /dev/null):
#   MSE over 1M lines (file order and sorted) and 10M lines (file order: the memory must
#   stay as flat as at 1M), BLEU (no tokenizer) over 100k sentence pairs, and --diff of
#   two MSE outputs over 1M lines.
# Usage: bench/line_by_line_bench.sh [path/to/vantu]   (default: build-release/vantu, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")

make_work_directory

make_mse_challenge 1000000 "$work/mse1m"
make_input_file "$work/mse1m"
make_mse_challenge 10000000 "$work/mse10m"
make_input_file "$work/mse10m"
make_bleu_challenge 100000 "$work/bleu"
make_input_file "$work/bleu"
# A second MSE output: every tenth line off by one more.
awk 'NR % 10 == 0 { print $1 + 1; next } { print }' "$work/mse1m/test-A/out.tsv" >"$work/mse1m/test-A/other.tsv"

measure "plain MSE 1M lines" "$vantu" --out-directory "$work/mse1m" -m MSE
measure "line-by-line MSE 1M lines" "$vantu" --out-directory "$work/mse1m" -m MSE --line-by-line
measure "line-by-line MSE 1M lines, sorted" "$vantu" --out-directory "$work/mse1m" -m MSE --line-by-line --sort
measure "plain MSE 10M lines" "$vantu" --out-directory "$work/mse10m" -m MSE
measure "line-by-line MSE 10M lines" "$vantu" --out-directory "$work/mse10m" -m MSE --line-by-line
measure "plain BLEU 100k pairs" "$vantu" --out-directory "$work/bleu" -m BLEU
measure "line-by-line BLEU 100k pairs" "$vantu" --out-directory "$work/bleu" -m BLEU --line-by-line
measure "line-by-line BLEU 100k pairs, sorted" "$vantu" --out-directory "$work/bleu" -m BLEU --line-by-line --sort
measure "diff MSE 1M lines" "$vantu" --out-directory "$work/mse1m" -m MSE --diff other.tsv
measure "diff MSE 1M lines, sorted" "$vantu" --out-directory "$work/mse1m" -m MSE --diff other.tsv --sort

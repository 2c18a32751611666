#!/usr/bin/env bash
# Times --oracle-item-based of a Release vantu over three outputs (the main one and two
# --alt-out-file ones), next to --line-by-line of the main output alone, printing the wall
# time and peak resident memory of each run (output lines go to /dev/null): MSE over 1M
# lines and BLEU (no tokenizer) over 100k sentence pairs.
# Usage: bench/oracle_bench.sh [path/to/vantu]   (default: build-release/vantu, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")

make_work_directory

make_mse_challenge 1000000 "$work/mse"
make_input_file "$work/mse"
# The alternatives: every third line off by one more, every seventh line off by one less.
awk 'NR % 3 == 0 { print $1 + 1; next } { print }' "$work/mse/test-A/out.tsv" >"$work/mse/test-A/alt1.tsv"
awk 'NR % 7 == 0 { print $1 - 1; next } { print }' "$work/mse/test-A/out.tsv" >"$work/mse/test-A/alt2.tsv"

make_bleu_challenge 100000 "$work/bleu"
make_input_file "$work/bleu"
# The alternatives: the words of every other line reversed; the last word of every line dropped.
awk 'NR % 2 == 0 { for (i = NF; i > 1; i--) printf "%s ", $i; print $1; next } { print }' \
  "$work/bleu/test-A/out.tsv" >"$work/bleu/test-A/alt1.tsv"
awk '{ NF = NF > 1 ? NF - 1 : NF; print }' "$work/bleu/test-A/out.tsv" >"$work/bleu/test-A/alt2.tsv"

measure "line-by-line MSE 1M lines" "$vantu" --out-directory "$work/mse" -m MSE --line-by-line
measure "oracle MSE 1M lines, 3 outputs" "$vantu" --out-directory "$work/mse" -m MSE --oracle-item-based \
  --alt-out-file alt1.tsv --alt-out-file alt2.tsv
measure "line-by-line BLEU 100k pairs" "$vantu" --out-directory "$work/bleu" -m BLEU --line-by-line
measure "oracle BLEU 100k pairs, 3 outputs" "$vantu" --out-directory "$work/bleu" -m BLEU --oracle-item-based \
  --alt-out-file alt1.tsv --alt-out-file alt2.tsv

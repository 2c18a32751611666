#!/usr/bin/env bash
# Times --line-by-line --filter of a Release vantu next to --line-by-line alone on 100k
# BLEU sentence pairs (with an input column), printing the wall time and peak resident
# memory of each run (rows go to /dev/null): a word filter, a filter with every factor
# kind switched on, the same with a tokenizer, the Cartesian filter, and --diff --filter.
# The filter must stay within twice the time of --line-by-line alone.
# Usage: bench/feature_filter_bench.sh [path/to/vantu]   (default: build-release/vantu, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")

make_work_directory

make_bleu_challenge 100000 "$work/bleu"
make_input_file "$work/bleu"
# A second output: every tenth line without its last word.
awk 'NR % 10 == 0 { NF = NF - 1 } { print }' "$work/bleu/test-A/out.tsv" >"$work/bleu/test-A/other.tsv"

bleu=(--out-directory "$work/bleu" -m BLEU)
all_kinds=(--word-shapes --bigrams --numerical-features)
measure "line-by-line BLEU 100k" "$vantu" "${bleu[@]}" --line-by-line
measure "  --filter a word" "$vantu" "${bleu[@]}" --line-by-line --filter exp:w7
measure "  --filter, every factor kind" "$vantu" "${bleu[@]}" --line-by-line "${all_kinds[@]}" --filter out:w7++w8
measure "line-by-line BLEU 100k, 13a" "$vantu" "${bleu[@]}" --line-by-line -T 13a
measure "  --filter, every kind, 13a" "$vantu" "${bleu[@]}" --line-by-line -T 13a "${all_kinds[@]}" --filter in\<1\>:=#11
measure "  --filter --cartesian" "$vantu" "${bleu[@]}" --line-by-line --cartesian --min-frequency 50 --filter exp:w7~~out:w8
measure "diff BLEU 100k" "$vantu" "${bleu[@]}" --diff other.tsv
measure "  --filter, every factor kind" "$vantu" "${bleu[@]}" --diff other.tsv "${all_kinds[@]}" --filter out:SHAPE:a9+

#!/usr/bin/env bash
# Times --worst-features of a Release vantu on BLEU translation challenges of 100k and 1M
# sentence pairs whose words follow a Zipf law over a 50k-word vocabulary (a source
# sentence as the input, a reference, an output keeping about 70% of its words), with
# words alone and with --bigrams, without a tokenizer and with -T 13a, printing the wall
# time and peak resident memory of each run (rows go to /dev/null), beside
# --line-by-line on the same files (the reading and scoring of the items) and
# --line-by-line --sort (also their sorting); then --references with a 16 MiB reference
# of non-ASCII words used by 400 items.
# Usage: bench/worst_features_bench.sh [path/to/vantu]   (default: build-release/vantu, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")

make_work_directory

for lines in 100000 1000000; do
  make_zipf_translation_challenge "$lines" 50000 "$work/bleu$lines"
  bleu=(--out-directory "$work/bleu$lines" -m BLEU)
  label="$((lines / 1000))k"
  for tokenizer in "" "-T 13a"; do
    # shellcheck disable=SC2086 # the tokenizer option is two words or none
    set -- $tokenizer
    measure "line-by-line BLEU $label $tokenizer" "$vantu" "${bleu[@]}" "$@" --line-by-line
    measure "line-by-line --sort BLEU $label $tokenizer" "$vantu" "${bleu[@]}" "$@" --line-by-line --sort
    measure "worst-features BLEU $label $tokenizer" "$vantu" "${bleu[@]}" "$@" --worst-features
    measure "worst-features --bigrams BLEU $label $tokenizer" "$vantu" "${bleu[@]}" "$@" --worst-features --bigrams
  done
  rm -rf "$work/bleu$lines"
done

# 400 items pointing at a range and the last character of one 16 MiB reference text.
mkdir -p "$work/references/test-A"
python3 - "$work/references" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(3)
words, text, size = ["zażółć", "gęślą", "jaźń", "apple", "tree"], [], 0
while size < 16 << 20:
    word = rng.choice(words)
    text.append(word)
    size += len(word.encode()) + 1
text = " ".join(text)
with open(f"{out}/refs.tsv", "w") as f:
    f.write("1\t" + text + "\n")
with open(f"{out}/test-A/in.tsv", "w") as i, open(f"{out}/test-A/expected.tsv", "w") as e, \
        open(f"{out}/test-A/out.tsv", "w") as o:
    for n in range(400):
        start = rng.randrange(len(text) - 100)
        i.write(f"1 {start}-{start + 20},{len(text) - 1}\n")
        e.write(f"{n % 3}\n")
        o.write(f"{n % 5}\n")
PY
measure "worst-features --references 16 MiB" "$vantu" --out-directory "$work/references" -m MAE --worst-features \
  --references "$work/references/refs.tsv"

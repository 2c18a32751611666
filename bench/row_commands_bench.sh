#!/usr/bin/env bash
# Times the row commands against plain evaluation on the same files, each run RUNS times
# (default 3), alternately, and prints the median wall time, user CPU time and peak
# resident memory of each, and the ratio of each row to its reference row (rows go to
# /dev/null):
#   BLEU with the 13a tokenizer over N sentence pairs (default 1M) and over N/10 of them,
#   plain and --line-by-line: a Zipf vocabulary of 50k words, 5 to 40 words a line,
#   commas and full stops glued to words;
#   MSE over 10·N lines, --line-by-line in file order and with --sort.
# Usage: bench/row_commands_bench.sh [path/to/vantu] [N]
#   (default vantu: build-release/vantu, built when missing). Run by hand, never in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")
pairs=${2:-1000000}
runs=${RUNS:-3}

make_work_directory

# Sentence pairs over a Zipf vocabulary: outputs keep about 70% of the reference words.
make_zipf_bleu_challenge() {  # pairs directory
  mkdir -p "$2/test-A"
  python3 - "$1" "$2/test-A" <<'PY'
import bisect, itertools, random, sys
n, out = int(sys.argv[1]), sys.argv[2]
rng = random.Random(5)
vocabulary = [f"w{i}" for i in range(50000)]
cumulative = list(itertools.accumulate(1.0 / (rank + 1) for rank in range(len(vocabulary))))
def word():
    return vocabulary[bisect.bisect_left(cumulative, rng.random() * cumulative[-1])]
def glued(words):
    marks = []
    for w in words:
        r = rng.random()
        marks.append(w + "," if r < 0.08 else w + "." if r < 0.12 else w)
    return " ".join(marks)
with open(f"{out}/expected.tsv", "w") as e, open(f"{out}/out.tsv", "w") as o:
    for _ in range(n):
        reference = [word() for _ in range(rng.randint(5, 40))]
        e.write(glued(reference) + "\n")
        o.write(glued([w if rng.random() < 0.7 else word() for w in reference]) + "\n")
PY
}

make_zipf_bleu_challenge "$pairs" "$work/bleu"
make_input_file "$work/bleu"
mkdir -p "$work/bleu-tenth/test-A"
for file in in expected out; do head -n "$((pairs / 10))" "$work/bleu/test-A/$file.tsv" >"$work/bleu-tenth/test-A/$file.tsv"; done
make_mse_challenge "$((pairs * 10))" "$work/mse"
make_input_file "$work/mse"

# label|reference label (empty for none)|command
rows=(
  "plain BLEU -T 13a, $pairs pairs||$vantu --out-directory $work/bleu -m BLEU -T 13a"
  "-l BLEU -T 13a, $pairs pairs|plain BLEU -T 13a, $pairs pairs|$vantu --out-directory $work/bleu -m BLEU -T 13a -l"
  "plain BLEU -T 13a, $((pairs / 10)) pairs||$vantu --out-directory $work/bleu-tenth -m BLEU -T 13a"
  "-l MSE, $((pairs * 10)) lines||$vantu --out-directory $work/mse -m MSE -l"
  "-l --sort MSE, $((pairs * 10)) lines|-l MSE, $((pairs * 10)) lines|$vantu --out-directory $work/mse -m MSE -l --sort"
)

# Each run appends "label wall user rss" to the results file.
results=$work/results.txt
for ((run = 0; run < runs; run++)); do
  for row in "${rows[@]}"; do
    IFS='|' read -r label _ command <<<"$row"
    # shellcheck disable=SC2086  # the command is split into its words on purpose
    /usr/bin/time -f '%e %U %M' -o "$work/time.txt" $command >/dev/null
    printf '%s|%s\n' "$label" "$(cat "$work/time.txt")" >>"$results"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() {  # label column
  grep -F -e "$1|" "$results" | cut -d'|' -f2 | awk -v c="$2" '{ print $c }' | median
}

printf '%-36s %8s %8s %10s   %s\n' "row" "wall s" "user s" "peak MiB" "ratio (wall, user) to"
for row in "${rows[@]}"; do
  IFS='|' read -r label reference _ <<<"$row"
  wall=$(field "$label" 1)
  user=$(field "$label" 2)
  rss=$(field "$label" 3)
  ratio=""
  if [ -n "$reference" ]; then
    ratio=$(awk -v w="$wall" -v u="$user" -v rw="$(field "$reference" 1)" -v ru="$(field "$reference" 2)" \
      'BEGIN { printf "%.2f×, %.2f× %s", w / rw, u / ru, "" }')"$reference"
  fi
  printf '%-36s %8s %8s %10d   %s\n' "$label" "$wall" "$user" "$((rss / 1024))" "$ratio"
done

#!/usr/bin/env bash
# The evaluation benchmark: vantu against general tools (or against its own plain
# evaluation) doing the same work on the same files, run alternately RUNS times each
# (default 5), their values checked against each other, and one table of median wall
# times, paired ratios (median of vantu's time over the other's, run by run: below 1
# vantu is faster), median CPU times (user and system) and peak resident memory.
#
# The evaluation rows:
#   MSE and Accuracy over N lines, plain (`paste e o | awk`) and gzipped (`zcat e o | wc -l`),
#   MSE over 10·N lines (`wc -l e o`), MSE over N lines (scikit-learn's mean_squared_error),
#   BLEU with the 13a tokenizer over N/10 sentence pairs (NLTK's corpus_bleu),
#   WER over N/10 sentence pairs (a word edit distance in plain Python),
#   MSE -B 100 and -B 1000 over N lines (vantu without -B).
# The row commands, on a translation challenge of N sentence pairs (a Zipf vocabulary of
# 50k words, 5 to 40 words a line, commas and full stops glued to words, -T 13a; an
# input sentence, a reference, an output and three alternative outputs):
#   -l BLEU (the plain evaluation of the same files, and `paste` of the three files),
#   --diff BLEU (the plain evaluation), -w and -w --bigrams (-l), --oracle-item-based
#   with the three alternatives (-l), -l --sort of MSE over 10·N numbers (-l unsorted),
#   --validate of a challenge whose dev-0 and test-A hold N of the pairs each (`wc -l`
#   and `iconv -f utf-8 -t utf-8` over the same files).
#
# Usage: bench/run.sh [N]   (N lines, default 1000000; the challenges are kept in
# $VANTU_BENCH_DATA, default /tmp/vantu-bench, and reused by later runs)
# Environment: RUNS (runs per tool), VANTU (a vantu binary; default a Release build in
# build-release, built when missing), ROWS: `all` (default), `evaluation` or `rows` (the
# row commands only; at the default N they take some minutes, and -w --bigrams a few GiB
# of memory). Run by hand, never in CI. The Python peers come from Debian packages
# (python3-nltk, python3-sklearn), installed here when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

lines=${1:-1000000}
runs=${RUNS:-5}
rows=${ROWS:-all}
case "$rows" in
  all | evaluation | rows) ;;
  *) echo "ROWS must be all, evaluation or rows, not $rows" >&2; exit 1 ;;
esac
evaluation_rows() { [ "$rows" != rows ]; }
row_command_rows() { [ "$rows" != evaluation ]; }

python=/usr/bin/python3  # Debian's, which has the packages' modules
if evaluation_rows && ! "$python" -c 'import nltk, sklearn' 2>/dev/null; then
  echo "installing the Python peers (python3-nltk, python3-sklearn) ..." >&2
  apt-get install -y --no-install-recommends python3-nltk python3-sklearn >&2
fi
vantu=$(release_vantu "${VANTU:-}")
data=${VANTU_BENCH_DATA:-/tmp/vantu-bench}/$lines
mkdir -p "$data"
make_work_directory

# ---- the challenges (made once per N) ----

# Labels for Accuracy: the output keeps about 80% of the expected labels.
make_accuracy_challenge() {  # lines directory
  mkdir -p "$2/test-A"
  awk -v n="$1" 'BEGIN {
    srand(13)
    split("cat dog bird fish horse cow sheep goat", labels, " ")
    for (i = 0; i < n; i++) {
      e = labels[int(rand() * 8) + 1]
      printf "%s\n", e > "/dev/stderr"
      printf "%s\n", rand() < 0.8 ? e : labels[int(rand() * 8) + 1]
    }
  }' 2>"$2/test-A/expected.tsv" >"$2/test-A/out.tsv"
}

# Sentence pairs with punctuation as separate words, so that the 13a tokenizer leaves
# them as they are and every tool sees the same words.
make_sentence_challenge() {  # pairs directory
  mkdir -p "$2/test-A"
  "$python" - "$1" "$2/test-A" <<'PY'
import random, sys
n, out = int(sys.argv[1]), sys.argv[2]
rng = random.Random(7)
words = [f"w{i}" for i in range(2000)] + ["the", "a", "of", "to", ",", ".", "is", "and", "?", "!"]
with open(f"{out}/expected.tsv", "w") as e, open(f"{out}/out.tsv", "w") as o:
    for _ in range(n):
        ref = [rng.choice(words) for _ in range(rng.randint(8, 25))]
        hyp = [w if rng.random() < 0.7 else rng.choice(words) for w in ref]
        if rng.random() < 0.2:
            del hyp[rng.randrange(len(hyp))]
        e.write(" ".join(ref) + "\n")
        o.write(" ".join(hyp) + "\n")
PY
}

gzip_challenge() {  # from to
  mkdir -p "$2/test-A"
  gzip -c "$1/test-A/expected.tsv" >"$2/test-A/expected.tsv.gz"
  gzip -c "$1/test-A/out.tsv" >"$2/test-A/out.tsv.gz"
}

# The translation challenge of the row commands, and a challenge to validate whose
# dev-0 and test-A hold its inputs and references.
make_translation_challenges() {  # pairs directory
  make_zipf_translation_challenge "$1" 50000 "$2/translation" 5 40 glued 3
  local challenge=$2/translation-challenge
  mkdir -p "$challenge/train" "$challenge/dev-0" "$challenge/test-A"
  printf -- '--metric BLEU --tokenizer 13a\n' >"$challenge/config.txt"
  printf '*~\n' >"$challenge/.gitignore"
  printf '# A generated translation challenge\n' >"$challenge/README.md"
  for name in in expected; do
    head -n 1000 "$2/translation/test-A/$name.tsv" >"$challenge/train/$name.tsv"
    cp "$2/translation/test-A/$name.tsv" "$challenge/dev-0/$name.tsv"
    cp "$2/translation/test-A/$name.tsv" "$challenge/test-A/$name.tsv"
  done
  # -l needs an input file: the numbers of the 10·N MSE challenge get one.
  mkdir -p "$2/mse10-rows/test-A"
  ln -sf "$2/mse10/test-A/expected.tsv" "$2/mse10/test-A/out.tsv" "$2/mse10-rows/test-A/"
  make_input_file "$2/mse10-rows"
}

if [ ! -f "$data/ready" ]; then
  echo "making the challenges in $data ..." >&2
  make_mse_challenge "$lines" "$data/mse"
  make_mse_challenge "$((lines * 10))" "$data/mse10"
  make_accuracy_challenge "$lines" "$data/accuracy"
  gzip_challenge "$data/mse" "$data/mse-gz"
  gzip_challenge "$data/accuracy" "$data/accuracy-gz"
  make_sentence_challenge "$((lines / 10))" "$data/sentences"
  touch "$data/ready"
fi
if row_command_rows && [ ! -f "$data/rows-ready" ]; then
  echo "making the challenges of the row commands in $data ..." >&2
  make_translation_challenges "$lines" "$data"
  touch "$data/rows-ready"
fi

# ---- the peers ----

peer_scripts=$work/peers
mkdir -p "$peer_scripts"
cat >"$peer_scripts/nltk_bleu.py" <<'PY'
import sys
from nltk.translate.bleu_score import corpus_bleu
d = sys.argv[1]
with open(f"{d}/expected.tsv") as e, open(f"{d}/out.tsv") as o:
    refs = [[line.split()] for line in e]
    hyps = [line.split() for line in o]
print(repr(corpus_bleu(refs, hyps)))
PY
cat >"$peer_scripts/python_wer.py" <<'PY'
import sys
def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        current = [i]
        for j, y in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x != y)))
        previous = current
    return previous[-1]
d = sys.argv[1]
errors = words = 0
with open(f"{d}/expected.tsv") as e, open(f"{d}/out.tsv") as o:
    for ref, hyp in zip(e, o):
        r = ref.split()
        errors += distance(r, hyp.split())
        words += len(r)
print(repr(errors / words))
PY
cat >"$peer_scripts/sklearn_mse.py" <<'PY'
import sys
import numpy
from sklearn.metrics import mean_squared_error
d = sys.argv[1]
e = numpy.loadtxt(f"{d}/expected.tsv")
o = numpy.loadtxt(f"{d}/out.tsv")
print(repr(mean_squared_error(e, o)))
PY

awk_mse() { paste "$1/test-A/expected.tsv" "$1/test-A/out.tsv" | awk '{ d = $1 - $2; s += d * d } END { printf "%.17g\n", s / NR }'; }
awk_accuracy() { paste "$1/test-A/expected.tsv" "$1/test-A/out.tsv" | awk '$1 == $2 { s++ } END { printf "%.17g\n", s / NR }'; }
zcat_lines() { zcat "$1/test-A/expected.tsv.gz" "$1/test-A/out.tsv.gz" | wc -l; }
paste_lines() { paste "$1/test-A/in.tsv" "$1/test-A/expected.tsv" "$1/test-A/out.tsv" >/dev/null; }
check_texts() {  # the files of every test directory, counted and decoded
  local files=("$1"/dev-0/*.tsv "$1"/test-A/*.tsv)
  wc -l "${files[@]}" >/dev/null && iconv -f utf-8 -t utf-8 "${files[@]}" >/dev/null
}
wc_lines() { wc -l "$1/test-A/expected.tsv" "$1/test-A/out.tsv" | tail -n 1; }
python_peer() { "$python" "$peer_scripts/$1" "$2/test-A"; }
vantu_run() { "$vantu" --out-directory "$@"; }
vantu_rows() { "$vantu" --out-directory "$@" >/dev/null; }  # the rows go nowhere
export -f awk_mse awk_accuracy zcat_lines paste_lines check_texts wc_lines python_peer vantu_run vantu_rows
export vantu python peer_scripts

# ---- measuring ----

# Runs the shell command, keeps its output in $work/value, prints "seconds kibibytes
# cpu-seconds" (the wall time to the microsecond, the peak resident memory of the largest
# process, the user and system time of all).
measure() {  # command
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M %U %S' -o "$work/memory" bash -c "$1" >"$work/value" 2>"$work/stderr" || {
    echo "failed: $1" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  end=$(date +%s%N)
  read -r kibibytes user system <<<"$(tail -n 1 "$work/memory")"
  echo "$(((end - start) / 1000))e-6 $kibibytes $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
}

# The value a run printed, as a number, or the text itself (the first sample of a list).
first_value() { sed -e 's/^\[//' -e 's/,.*//' -e 's/\]$//' "$work/value" | head -n 1; }

table=$work/table
printf '%s\t' work "other tool" "vantu s" "other s" ratio goal "vantu CPU s" "other CPU s" "vantu MiB" "other MiB" \
  >"$table"
echo values >>"$table"

# One row: the two commands run alternately; "agree" checks the values (same number to
# nine significant digits), "-" when the other tool computes no comparable value.
row() {  # work other-label goal check vantu-command other-command
  local work_label=$1 other_label=$2 goal=$3 check=$4 vantu_command=$5 other_command=$6
  local times=$work/times
  : >"$times"
  local vantu_value="" other_value=""
  for _ in $(seq "$runs"); do
    read -r vs vk vc <<<"$(measure "$vantu_command")"
    vantu_value=$(first_value)
    read -r os ok oc <<<"$(measure "$other_command")"
    other_value=$(first_value)
    echo "$vs $vk $os $ok $vc $oc" >>"$times"
  done
  local agreement=-
  if [ "$check" = agree ]; then
    agreement=$("$python" -c 'import sys
a, b = float(sys.argv[1]), float(sys.argv[2])
print("agree" if abs(a - b) <= 1e-9 * max(abs(a), abs(b), 1e-300) else f"DIFFER {a!r} {b!r}")' "$vantu_value" "$other_value")
  fi
  "$python" - "$times" "$work_label" "$other_label" "$goal" "$agreement" >>"$table" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
vs, vk, os_, ok, vc, oc = zip(*rows)
ratio = statistics.median(v / o for v, o in zip(vs, os_))
print("\t".join([sys.argv[2], sys.argv[3], f"{statistics.median(vs):.3f}", f"{statistics.median(os_):.3f}",
                 f"{ratio:.3f}", sys.argv[4], f"{statistics.median(vc):.2f}", f"{statistics.median(oc):.2f}",
                 f"{max(vk) / 1024:.1f}", f"{max(ok) / 1024:.1f}", sys.argv[5]]))
PY
  echo "done: $work_label vs $other_label" >&2
}

n=$lines
pairs=$((lines / 10))
d=$data
if evaluation_rows; then
  row "MSE, $n numbers" "paste e o | awk" "≤ 0.25" agree "vantu_run $d/mse -m MSE" "awk_mse $d/mse"
  row "Accuracy, $n labels" "paste e o | awk" "≤ 0.25" agree "vantu_run $d/accuracy -m Accuracy" "awk_accuracy $d/accuracy"
  row "MSE, $n numbers, .gz" "zcat e o | wc -l" "≤ 1.3" - "vantu_run $d/mse-gz -m MSE" "zcat_lines $d/mse-gz"
  row "Accuracy, $n labels, .gz" "zcat e o | wc -l" "≤ 1.3" - "vantu_run $d/accuracy-gz -m Accuracy" "zcat_lines $d/accuracy-gz"
  row "MSE, $((n * 10)) numbers" "wc -l e o" "≤ 5" - "vantu_run $d/mse10 -m MSE" "wc_lines $d/mse10"
  row "MSE, $n numbers" "sklearn mean_squared_error" "-" agree "vantu_run $d/mse -m MSE" "python_peer sklearn_mse.py $d/mse"
  row "BLEU (13a), $pairs pairs" "NLTK corpus_bleu" "≤ 0.008" agree "vantu_run $d/sentences -m BLEU -T 13a" "python_peer nltk_bleu.py $d/sentences"
  row "WER, $pairs pairs" "Python edit distance" "≤ 0.02" agree "vantu_run $d/sentences -m WER" "python_peer python_wer.py $d/sentences"
  row "MSE -B 100, $n numbers" "vantu without -B" "≤ 2" - "vantu_run $d/mse -m MSE -B 100" "vantu_run $d/mse -m MSE"
  row "MSE -B 1000, $n numbers" "vantu without -B" "≤ 5" - "vantu_run $d/mse -m MSE -B 1000" "vantu_run $d/mse -m MSE"
fi

if row_command_rows; then
  t=$d/translation
  bleu="-m BLEU -T 13a"
  alternatives="--alt-out-file alt1.tsv --alt-out-file alt2.tsv --alt-out-file alt3.tsv"
  row "-l BLEU (13a), $n pairs" "vantu, plain" "≤ 1.5" - "vantu_rows $t $bleu -l" "vantu_run $t $bleu"
  row "-l BLEU (13a), $n pairs" "paste i e o" "-" - "vantu_rows $t $bleu -l" "paste_lines $t"
  row "--diff BLEU (13a), $n pairs" "vantu, plain" "≤ 2.5" - "vantu_rows $t $bleu --diff alt1.tsv" "vantu_run $t $bleu"
  row "-w BLEU (13a), $n pairs" "vantu -l" "≤ 2" - "vantu_rows $t $bleu -w" "vantu_rows $t $bleu -l"
  row "-w --bigrams BLEU (13a), $n pairs" "vantu -l" "≤ 4, ≤ 1.5 GiB" - "vantu_rows $t $bleu -w --bigrams" \
    "vantu_rows $t $bleu -l"
  row "--oracle-item-based, 3 alternatives, $n pairs" "vantu -l" "≤ 2" - "vantu_rows $t $bleu --oracle-item-based $alternatives" \
    "vantu_rows $t $bleu -l"
  row "-l --sort MSE, $((n * 10)) numbers" "vantu -l" "≤ 2, ≤ 400 MiB" - "vantu_rows $d/mse10-rows -m MSE -l --sort" \
    "vantu_rows $d/mse10-rows -m MSE -l"
  row "--validate, dev-0 and test-A of $n lines" "wc -l, iconv" "≤ 1.5" - \
    "env TMPDIR=$work $vantu --validate --expected-directory $d/translation-challenge" "check_texts $d/translation-challenge"
fi
echo
echo "vantu: $vantu; $runs runs each, alternately; load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
column -t -s $'\t' "$table"

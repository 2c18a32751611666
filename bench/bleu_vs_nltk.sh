#!/usr/bin/env bash
# Times corpus BLEU with the 13a tokenizer on N sentence pairs (default 1,000,000) against
# the corpus BLEU of NLTK (Debian's python3-nltk), when NLTK is installed, and prints the
# ratio of the times. Usage: bench/bleu_vs_nltk.sh [N] [path/to/vantu]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-1000000}
source bench/lib.sh
vantu=$(release_vantu "${2:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_bleu_challenge "$pairs" "$work"
start=$(now)
value=$("$vantu" --out-directory "$work" -m BLEU -T 13a)
vantu_seconds=$(echo "$(now) - $start" | bc)
echo "vantu BLEU (13a, $pairs pairs): $value in ${vantu_seconds}s"

nltk_python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import nltk' 2>/dev/null; then nltk_python=$candidate; break; fi
done
if [ -n "$nltk_python" ]; then
  start=$(now)
  nltk_value=$("$nltk_python" - "$work/test-A" <<'PY'
import sys
from nltk.translate.bleu_score import corpus_bleu
d = sys.argv[1]
refs = [[line.split()] for line in open(f"{d}/expected.tsv")]
hyps = [line.split() for line in open(f"{d}/out.tsv")]
print(corpus_bleu(refs, hyps))
PY
)
  nltk_seconds=$(echo "$(now) - $start" | bc)
  echo "NLTK corpus_bleu: $nltk_value in ${nltk_seconds}s"
  echo "ratio (NLTK time / vantu time): $(echo "scale=2; $nltk_seconds / $vantu_seconds" | bc)"
else
  echo "NLTK is not installed (Debian package python3-nltk): comparison skipped"
fi

#!/usr/bin/env bash
# Times --validate of a Release vantu on a generated challenge and prints the wall time and
# peak resident memory of each run, beside `cat` of the same test files (the cost of merely
# reading them once). The challenge has a dev-0 of N plain lines and a test-A of N lines
# compressed with gzip and two evaluation schemes (RMSE, and MAE of priority 2): every test
# file is read once by the text checks, and every expected file twice more per scheme, for
# the best-value copy and its evaluation.
# Usage: bench/validate_bench.sh [path/to/vantu] [lines, default 5000000]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")
lines=${2:-5000000}

make_work_directory

# A challenge of N items: inputs of three tab-separated fields, expected values with three
# decimals.
make_validation_challenge() {  # lines directory
  local n=$1 dir=$2
  mkdir -p "$dir/dev-0" "$dir/test-A"
  printf -- '--metric RMSE --metric MAE:P<2>\n' >"$dir/config.txt"
  printf '*~\n' >"$dir/.gitignore"
  printf '# A generated challenge\n' >"$dir/README.md"
  awk -v n="$n" -v dir="$dir/dev-0" 'BEGIN {
    srand(5)
    for (i = 0; i < n; i++) {
      printf "item%d\tword%d\t%d\n", i, i % 977, i % 13 > (dir "/in.tsv")
      printf "%.3f\n", rand() * 2000 - 1000 > (dir "/expected.tsv")
    }
  }'
  gzip -c "$dir/dev-0/in.tsv" >"$dir/test-A/in.tsv.gz"
  gzip -c "$dir/dev-0/expected.tsv" >"$dir/test-A/expected.tsv.gz"
}

make_validation_challenge "$lines" "$work/challenge"
du -sh "$work/challenge/dev-0" "$work/challenge/test-A" | sed 's/^/size: /'
measure "cat of dev-0 files" cat "$work/challenge/dev-0/in.tsv" "$work/challenge/dev-0/expected.tsv"
measure "zcat of test-A files" zcat "$work/challenge/test-A/in.tsv.gz" "$work/challenge/test-A/expected.tsv.gz"
measure "vantu --validate ($lines lines x 2)" env TMPDIR="$work" "$vantu" --validate --expected-directory "$work/challenge"
# One plain evaluation of the same size, for scale: validation runs four (two schemes, two
# test directories).
mkdir -p "$work/plain/dev-0"
ln -s "$work/challenge/dev-0/expected.tsv" "$work/plain/dev-0/expected.tsv"
ln -s "$work/challenge/dev-0/expected.tsv" "$work/plain/dev-0/out.tsv"
measure "vantu -m RMSE, one evaluation" "$vantu" --out-directory "$work/plain" --test-name dev-0 -m RMSE

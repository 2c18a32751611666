#!/usr/bin/env bash
# Times MSE on a generated challenge of N lines (default 1,000,000) against the same mean
# computed by `paste expected out | awk`, first on plain files, then on their gzipped
# versions (for awk through `zcat` of both files, pasted the same way), and prints the
# values, the times and the ratios vantu/awk.
# Usage: bench/mse_vs_awk.sh [path/to/vantu] [N]   (default: build-release/vantu, built
# when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
lines=${2:-1000000}
vantu=$(release_vantu "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mse_awk='{ d = $1 - $2; s += d * d } END { printf "%.17g\n", s / NR }'

# Runs the command, keeps its output in $value and its wall time in $seconds.
timed() {
  local start
  start=$(now)
  value=$("$@")
  seconds=$(echo "$(now) - $start" | bc)
}

report() {  # label vantu-value vantu-seconds awk-value awk-seconds
  printf '%s\n' "$1"
  printf '  vantu: %-22s %8.3f s\n' "$2" "$3"
  printf '  awk:   %-22s %8.3f s\n' "$4" "$5"
  printf '  ratio vantu/awk: %.2f\n' "$(echo "$3 / $5" | bc -l)"
}

plain="$work/plain"
make_mse_challenge "$lines" "$plain"
timed "$vantu" --out-directory "$plain" -m MSE
vantu_value=$value vantu_seconds=$seconds
timed sh -c "paste '$plain/test-A/expected.tsv' '$plain/test-A/out.tsv' | awk -F '\t' '$mse_awk'"
report "MSE, $lines lines, plain files" "$vantu_value" "$vantu_seconds" "$value" "$seconds"

gzipped="$work/gzipped"
mkdir -p "$gzipped/test-A"
gzip -c "$plain/test-A/expected.tsv" >"$gzipped/test-A/expected.tsv.gz"
gzip -c "$plain/test-A/out.tsv" >"$gzipped/test-A/out.tsv.gz"
timed "$vantu" --out-directory "$gzipped" -m MSE
vantu_value=$value vantu_seconds=$seconds
timed bash -c "paste <(zcat '$gzipped/test-A/expected.tsv.gz') <(zcat '$gzipped/test-A/out.tsv.gz') | awk -F '\t' '$mse_awk'"
report "MSE, $lines lines, gzipped files" "$vantu_value" "$vantu_seconds" "$value" "$seconds"

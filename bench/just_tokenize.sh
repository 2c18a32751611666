#!/usr/bin/env bash
# Throughput and memory of --just-tokenize. Makes a text of 1,000,000 sentence-like lines
# (punctuation, numbers, some non-ASCII words), pipes it through `vantu -j -T NAME` for
# each tokenizer and prints lines and megabytes per second beside `cat`; then shows the
# peak resident memory for 1,000,000 and 4,000,000 lines, which must stay flat.
# Usage: bench/just_tokenize.sh [vantu binary, default: a Release build in build-release]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
vantu=$(release_vantu "${1:-}")

make_work_directory

# N lines of about 80 bytes.
make_text() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "Sentence %d: the quick (brown) fox, \"jumped\" over %d.%02d lazy dogs; za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 ja\xc5\xba\xc5\x84!\n", i, i % 977, i % 100
  }' >"$2"
}

# lines/s, MB/s and seconds of a command reading the file on standard input.
time_filter() {
  local lines=$1 file=$2
  shift 2
  local start seconds
  start=$(now)
  "$@" <"$file" >/dev/null
  seconds=$(echo "$(now) - $start" | bc)
  printf '%.0f\t%.1f\t%.3fs' "$(echo "$lines / $seconds" | bc -l)" \
    "$(echo "$(stat -c %s "$file") / 1000000 / $seconds" | bc -l)" "$seconds"
}

make_text 1000000 "$work/1m.txt"
echo "1,000,000 lines, $(stat -c %s "$work/1m.txt") bytes"
printf 'filter\tlines/s\tMB/s\ttime\n'
printf 'cat\t%s\n' "$(time_filter 1000000 "$work/1m.txt" cat)"
for tokenizer in minimalistic 13a v14 character-by-character; do
  printf 'vantu -j -T %s\t%s\n' "$tokenizer" "$(time_filter 1000000 "$work/1m.txt" "$vantu" -j -T "$tokenizer")"
done

make_text 4000000 "$work/4m.txt"
echo
echo "peak resident memory of vantu -j -T 13a (/usr/bin/time -v \"Maximum resident set size\")"
for file in 1m.txt 4m.txt; do
  kib=$(/usr/bin/time -v "$vantu" -j -T 13a <"$work/$file" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  printf '%s\t%s KiB\n' "$file" "$kib"
done

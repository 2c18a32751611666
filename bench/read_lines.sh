#!/usr/bin/env bash
# Line reading throughput and memory. Makes a file of 1,000,000 lines, reads it plain and
# gzipped through the line source (bench/read_lines_bench) and prints lines per second
# beside `cat` and `zcat` of the same files; then shows the peak resident memory for
# 1,000,000 and 10,000,000 lines, which must stay flat.
# Usage: bench/read_lines.sh [build directory, default build-release]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
build=${1:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTU_BENCHMARKS=ON >/dev/null
fi
cmake -S . -B "$build" -DVANTU_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target read_lines_bench >/dev/null
reader="$build/bench/read_lines_bench"
[ -x "$reader" ] || reader=$(find "$build" -name read_lines_bench -type f -perm -u+x | head -n 1)

make_work_directory

# N lines of tab-separated text, about 40 bytes each, some of them non-ASCII.
make_lines() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "%d\tword%d z\xc5\xbc\xc3\xb3\xc5\x82w %d.%03d\tend of line\n", i, i % 977, i % 100, i % 1000
  }' >"$2"
}

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }

# Lines per second of a command run on a file with a known number of lines.
time_command() {
  local lines=$1
  shift
  local start
  start=$(now)
  "$@" >/dev/null
  local seconds
  seconds=$(echo "$(now) - $start" | bc)
  printf '%.0f\t%.3fs' "$(echo "$lines / $seconds" | bc -l)" "$seconds"
}

report_reader() {
  local summary
  summary=$("$reader" "$1")
  printf '%s\t%ss\t%s KiB' "$(echo "$summary" | field lines_per_second)" "$(echo "$summary" | field seconds)" \
    "$(echo "$summary" | field max_rss_kib)"
}

make_lines 1000000 "$work/1m.tsv"
gzip -k -6 "$work/1m.tsv"
echo "1,000,000 lines, $(stat -c %s "$work/1m.tsv") bytes plain, $(stat -c %s "$work/1m.tsv.gz") bytes gzipped"
printf 'reader\tlines/s\ttime\tpeak memory\n'
printf 'line source, plain\t%s\n' "$(report_reader "$work/1m.tsv")"
printf 'cat, plain\t%s\n' "$(time_command 1000000 cat "$work/1m.tsv")"
printf 'line source, gzip\t%s\n' "$(report_reader "$work/1m.tsv.gz")"
printf 'zcat, gzip\t%s\n' "$(time_command 1000000 zcat "$work/1m.tsv.gz")"

make_lines 10000000 "$work/10m.tsv"
gzip -k -6 "$work/10m.tsv"
echo
echo "peak resident memory (/usr/bin/time -v \"Maximum resident set size\")"
for file in 1m.tsv 1m.tsv.gz 10m.tsv 10m.tsv.gz; do
  kib=$(/usr/bin/time -v "$reader" "$work/$file" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  printf '%s\t%s KiB\n' "$file" "$kib"
done

# Shared pieces of the benchmark scripts; source it after `cd` to the repository root.

# Prints the path of a Release vantu: $1 when it is an executable, else the one of the
# build directory $2 (default build-release), configured when missing and brought up to
# date with the sources.
release_vantu() {  # [path] [build directory]
  local vantu=${1:-} build=${2:-build-release}
  if [ -z "$vantu" ] || [ ! -x "$vantu" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    fi
    cmake --build "$build" --target vantu >/dev/null
    vantu=$build/vantu
  fi
  realpath "$vantu"
}

now() { date +%s.%N; }

# An MSE challenge of N lines in the directory: expected values in [-1000, 1000) with
# three decimals, outputs off by less than 2.
make_mse_challenge() {  # lines directory
  mkdir -p "$2/test-A"
  awk -v n="$1" 'BEGIN {
    srand(11)
    for (i = 0; i < n; i++) {
      e = int(rand() * 2000000) / 1000 - 1000
      printf "%.3f\n", e > "/dev/stderr"
      printf "%.4f\n", e + rand() * 4 - 2
    }
  }' 2>"$2/test-A/expected.tsv" >"$2/test-A/out.tsv"
}

# A translation challenge of N sentence pairs in the directory: references of 8 to 25
# words, outputs keeping about 70% of the reference words.
make_bleu_challenge() {  # pairs directory
  mkdir -p "$2/test-A"
  python3 - "$1" "$2/test-A" <<'PY'
import random, sys
n, out = int(sys.argv[1]), sys.argv[2]
rng = random.Random(7)
words = [f"w{i}" for i in range(2000)] + ["the", "a", "of", "to", ",", ".", "is", "and"]
with open(f"{out}/expected.tsv", "w") as e, open(f"{out}/out.tsv", "w") as o:
    for _ in range(n):
        ref = [rng.choice(words) for _ in range(rng.randint(8, 25))]
        hyp = [w if rng.random() < 0.7 else rng.choice(words) for w in ref]
        e.write(" ".join(ref) + "\n")
        o.write(" ".join(hyp) + "\n")
PY
}

# A translation challenge of N sentence pairs in the directory, words drawn from a Zipf
# law over a vocabulary of V words: sources and references of MIN to MAX words (default 8
# to 25), outputs keeping about 70% of the reference words; with `glued`, a comma after
# about one word in ten and a full stop after the last one, glued to the word (as the 13a
# tokenizer splits them off). ALTS more outputs alt1.tsv ... (default none), each its own
# draw of the kept words.
make_zipf_translation_challenge() {  # pairs vocabulary directory [min max [glued|plain [alts]]]
  mkdir -p "$3/test-A"
  python3 - "$1" "$2" "$3/test-A" "${4:-8}" "${5:-25}" "${6:-plain}" "${7:-0}" <<'PY'
import itertools, random, sys
n, v, out, low, high, style, alts = sys.argv[1:]
n, v, low, high, alts = int(n), int(v), int(low), int(high), int(alts)
glued = style == "glued"
rng = random.Random(17)
words = [f"w{i}" for i in range(v)]
cumulative = list(itertools.accumulate(1.0 / (rank + 1) for rank in range(v)))
draws = random.Random(18)
pool = itertools.chain.from_iterable(
    draws.choices(words, cum_weights=cumulative, k=1 << 16) for _ in itertools.count())

def sentence(ws):
    if not glued:
        return " ".join(ws)
    text = [w + "," if rng.random() < 0.1 else w for w in ws[:-1]]
    return " ".join(text + [ws[-1] + "."])

def output(reference):
    return sentence([w if rng.random() < 0.7 else next(pool) for w in reference])

names = ["in", "expected", "out"] + [f"alt{k}" for k in range(1, alts + 1)]
files = [open(f"{out}/{name}.tsv", "w") for name in names]
for _ in range(n):
    source = [next(pool) for _ in range(rng.randint(low, high))]
    reference = [next(pool) for _ in range(rng.randint(low, high))]
    lines = [sentence(source), sentence(reference)] + [output(reference) for _ in range(1 + alts)]
    for f, line in zip(files, lines):
        f.write(line + "\n")
for f in files:
    f.close()
PY
}

# The input file of a challenge made by make_*_challenge: one line per expected line,
# "item N" for the N-th.
make_input_file() {  # directory
  awk '{ print "item " NR }' "$1/test-A/expected.tsv" >"$1/test-A/in.tsv"
}

# Runs the command under /usr/bin/time with its standard output discarded and prints
# "label: wall s, peak RSS kB"; the timing goes through the file $2.
measure_quietly() {  # label timing-file command...
  local label=$1 timing=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$timing" "$@" >/dev/null
  read -r seconds rss <"$timing"
  printf '%-36s %6ss  %8s kB peak RSS\n' "$label:" "$seconds" "$rss"
}

# Makes the scratch directory $work, removed when the script exits.
make_work_directory() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# measure LABEL COMMAND...: measure_quietly with its timing file in $work (a script may
# define its own measure after sourcing this file).
measure() { measure_quietly "$1" "$work/time.txt" "${@:2}"; }

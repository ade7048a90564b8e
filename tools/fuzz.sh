#!/bin/sh
# Builds the libFuzzer targets with clang in a build folder of their own
# (build-fuzz, the whole tree instrumented for coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) with a
# timeout per input of TIMEOUT seconds (default 5; more on a machine loaded
# beyond its cores, where the clock runs away from the work), at most JOBS
# targets at once (default 3).
# Prints per target the executions, the coverage and any crash; a crashing
# input is left as build-fuzz/findings/<target>/crash-*. Not part of CI.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     (no TARGET: every target the build lists)
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRL_FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-3}
timeout=${TIMEOUT:-5}
# (clang nests fold expressions only 256 deep and evaluates a constant
# expression in at most 2^20 steps by default; decoder and flag tables need more)
# (tests/fuzz/coverage_ignore.txt: the processor and sound cores go without
# coverage feedback)
flags="-fsanitize=fuzzer-no-link,address,undefined -fsanitize-coverage-ignorelist=$root/tests/fuzz/coverage_ignore.txt -fno-omit-frame-pointer -fbracket-depth=1024 -fconstexpr-steps=100000000"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMIRL_BENCH=OFF -DMIRL_PCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null

# Each target and its seed folders under tests/fuzz (comma-separated; the
# same folders the replay tests read), as the build lists them: one
# "name seed,seed" a line.
list=$build/fuzz_targets.txt
[ -s "$list" ] || { echo "fuzz.sh: $list lists no target" >&2; exit 1; }
targets=$(awk '{ print $1 ":" $2 }' "$list")
if [ $# -gt 0 ]; then
  chosen=""
  for t in "$@"; do
    found=""
    for entry in $targets; do [ "${entry%%:*}" = "$t" ] && chosen="$chosen $entry" && found=1; done
    [ -n "$found" ] || { echo "fuzz.sh: no fuzz target $t (the build has: $(awk '{ printf "%s ", $1 }' "$list"))" >&2; exit 1; }
  done
  targets=$chosen
fi

names=""
for entry in $targets; do names="$names fuzz_${entry%%:*}"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "${BUILD_JOBS:-3}" --target $names

# The targets' programs, wherever their folder's list put them.
locate() { find "$build/tests/fuzz" -name "fuzz_$1" -type f | head -1; }

run() {
  name=$1 seeds=$2
  work=$build/findings/$name
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*
  mkdir -p "$work/corpus"
  # New inputs go into the first folder: the seed folders stay as they are.
  dirs="$work/corpus"
  for d in $(echo "$seeds" | tr ',' ' '); do
    [ -d "$root/tests/fuzz/$d" ] && dirs="$dirs $root/tests/fuzz/$d"
  done
  # shellcheck disable=SC2086
  (cd "$work" && "$(locate "$name")" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" $dirs >"$work/log" 2>&1) || true
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*' || true)
  found=$(ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | tr '\n' ' ' || true)
  printf '%-14s executions %-10s coverage %-7s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${found:-no crash}"
}

# The targets write each input to a file and open it: on a memory file
# system that costs a tenth of what a disk's does.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

running=0
for entry in $targets; do
  name=${entry%%:*}
  area=${entry#*:}
  run "$name" "$area" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait

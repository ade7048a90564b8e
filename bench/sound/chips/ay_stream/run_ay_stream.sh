#!/bin/bash
# Whole-process CPU time of each AY engine on the benchmark stream: every
# round runs bench_ay_stream once per engine, the engines in turn, so that
# the machine's load falls on all three alike. Prints each run's user +
# system seconds and each engine's median.
#   run_ay_stream.sh BENCH_AY_STREAM [ROUNDS] [CPU]   (CPU: pin with taskset)
set -euo pipefail
program=${1:?usage: run_ay_stream.sh BENCH_AY_STREAM [ROUNDS] [CPU]}
rounds=${2:-5}
cpu=${3:-}
pin=()
[ -n "$cpu" ] && pin=(taskset -c "$cpu")
engines=(fmsyn classic emu)
declare -A times
TIMEFORMAT='%3U %3S'
for ((r = 0; r < rounds; ++r)); do
  for e in "${engines[@]}"; do
    t=$({ time "${pin[@]}" "$program" --benchmark_filter="^BM_AyStream/$e/" >/dev/null 2>&1; } 2>&1)
    s=$(echo "$t" | awk '{ printf "%.3f", $1 + $2 }')
    times[$e]="${times[$e]:-} $s"
    echo "round $((r + 1)) $e $s s"
  done
done
for e in "${engines[@]}"; do
  echo "$e median $(echo ${times[$e]} | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') s"
done

#!/usr/bin/env bash
# Builds the discovery benchmark and runs it in a private lab of 200 simulated
# cameras on one link, RUNS times (default 3), each in a fresh lab.
#   bench/run_discovery_bench.sh [RUNS]
# The cameras wait their random reply delays, as devices do;
# VELARION_BENCH_INSTANT_REPLIES=1 turns them off (the figures before they came).
# VELARION_BENCH_CAMERAS and VELARION_BENCH_LINKS make another lab (for example
# 1200 cameras over 4 links); VELARION_BENCH_SOFT_NOFILE starts the benchmark
# with that soft limit of open files (a desktop session's 1024, say).
# The build directory is build-bench-discovery (optimised, without the user interface);
# VELARION_BENCH_BUILD names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELARION_BENCH_BUILD:-$root/build-bench-discovery}
runs=${1:-3}
cameras=${VELARION_BENCH_CAMERAS:-200}
links=${VELARION_BENCH_LINKS:-1}
soft_nofile=${VELARION_BENCH_SOFT_NOFILE:-$(ulimit -Sn)}
lab_options=()
[ "${VELARION_BENCH_INSTANT_REPLIES:-0}" = 1 ] && lab_options=(--instant-replies)

cmake -S "$root" -B "$build" -DVELARION_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target discovery_bench >/dev/null

status=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs"
  # The engine's debug lines go to standard error; the figures to standard output.
  python3 "$root/tools/netlab/netlab.py" run "${lab_options[@]}" --links "$links" --camera-count "$cameras" -- \
    prlimit --nofile="$soft_nofile": "$build/bench/discovery_bench" 2>/dev/null || status=1
done
exit $status

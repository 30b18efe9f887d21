#!/usr/bin/env bash
# Builds the discovery benchmark and runs it in a private lab of 200 simulated
# cameras on one link, RUNS times (default 3), each in a fresh lab.
#   bench/run_discovery_bench.sh [RUNS]
# The build directory is build-bench-discovery (optimised, without the user interface);
# VELARION_BENCH_BUILD names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELARION_BENCH_BUILD:-$root/build-bench-discovery}
runs=${1:-3}

cmake -S "$root" -B "$build" -DVELARION_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target discovery_bench >/dev/null

status=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs"
  # The engine's debug lines go to standard error; the figures to standard output.
  python3 "$root/tools/netlab/netlab.py" run --camera-count 200 -- \
    "$build/bench/discovery_bench" 2>/dev/null || status=1
done
exit $status

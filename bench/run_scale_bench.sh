#!/usr/bin/env bash
# The program at site scale: for each size, a lab of that many simulated
# cameras (200 a link, each link its own /24), in which bench/scale_bench.py
# measures discovery, details, idle cost, start-up and shutdown against their
# floors and bounds. Prints a table and draws how each figure grows.
#   bench/run_scale_bench.sh [CAMERAS...]        # 50 200 500 1000 2000 by default
# Figures accumulate, one JSON line per lab, in bench/results/scale.jsonl
# (VELARION_BENCH_RESULTS names another file); the table goes to scale.txt and
# the plot to scale.png beside it. VELARION_BENCH_IDLE sets the idle window
# (60 s), VELARION_BENCH_PHASES a subset of discovery,details,startup, and
# VELARION_BENCH_LABEL tags the figures ("before", "after"); VELARION_BENCH_OTHERS=1 also runs the firmware upload and preview benchmarks.
# The cameras wait their random reply delays, as devices do; VELARION_BENCH_INSTANT_REPLIES=1
# turns them off (the figures before they came).
# Each lab runs under the lab lock (/tmp/velarion-lab.lock). The kernel's
# neighbour table is one for all namespaces of the machine; its thresholds are
# raised for the run (a lab of N cameras needs some 2N entries) and put back;
# VELARION_BENCH_KEEP_NEIGHBOURS=1 leaves them as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELARION_BENCH_BUILD:-$root/build-bench-program}
results=${VELARION_BENCH_RESULTS:-$root/bench/results/scale.jsonl}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(50 200 500 1000 2000)

command -v gnuplot >/dev/null || { apt-get install -y -qq --no-install-recommends gnuplot-nox >/dev/null; }
cmake -S "$root" -B "$build" -DVELARION_GUI=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target velarion discovery_bench >/dev/null
mkdir -p "$(dirname "$results")"
lab_options=()
[ "${VELARION_BENCH_INSTANT_REPLIES:-0}" = 1 ] && lab_options=(--instant-replies)

neigh=/proc/sys/net/ipv4/neigh/default
saved=$(cat "$neigh/gc_thresh1" "$neigh/gc_thresh2" "$neigh/gc_thresh3")
restore() { read -r -d '' t1 t2 t3 <<<"$saved" || true
  echo "$t1" >"$neigh/gc_thresh1"; echo "$t2" >"$neigh/gc_thresh2"; echo "$t3" >"$neigh/gc_thresh3"; }
trap restore EXIT

for cameras in "${sizes[@]}"; do
  links=$(((cameras + 199) / 200))
  need=$((4 * cameras + 1024))
  [ "${VELARION_BENCH_KEEP_NEIGHBOURS:-0}" = 0 ] && [ "$(cat "$neigh/gc_thresh3")" -lt "$need" ] && {
    echo "$need" >"$neigh/gc_thresh3"; echo $((need / 2)) >"$neigh/gc_thresh2"; echo 1024 >"$neigh/gc_thresh1"; }
  echo "== $cameras cameras on $links links"
  flock /tmp/velarion-lab.lock \
    python3 "$root/tools/netlab/netlab.py" run "${lab_options[@]}" --links "$links" --camera-count "$cameras" -- \
    env VELARION_PROGRAM="$build/velarion" VELARION_CORE_BENCH="$build/bench/discovery_bench" \
    VELARION_BENCH_RESULTS="$results" PYTHONDONTWRITEBYTECODE=1 \
    python3 "$root/bench/scale_bench.py" || echo "the lab of $cameras cameras failed"
done

python3 "$root/bench/scale_report.py" "$results"
if [ "${VELARION_BENCH_OTHERS:-0}" = 1 ]; then
  "$root/bench/run_firmware_bench.sh" 1
  "$root/bench/run_preview_bench.sh"
fi

#!/usr/bin/env bash
# Builds the program and runs it in a private lab of slow cameras, each
# answering one byte a second (http_fault trickle), with one information
# worker per camera; prints the program's CPU, threads and memory and the
# connections and bytes per second on the lab's links.
#   bench/run_slow_devices_bench.sh [CAMERAS] [HTTP_FAULT]    # 1000 trickle by default
# HTTP_FAULT none gives the same lab with cameras that answer at once, for
# comparison. 200 cameras per link. The build directory is build-bench-program
# (optimised); VELARION_BENCH_BUILD names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELARION_BENCH_BUILD:-$root/build-bench-program}
cameras=${1:-1000}
fault=${2:-trickle}
links=$(((cameras + 199) / 200))

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target velarion >/dev/null

lab=$(mktemp)
trap 'rm -f "$lab"' EXIT
python3 - "$cameras" "$links" "$fault" >"$lab" <<'PY'
import json, sys
count, links, fault = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
print(json.dumps({"cameras": [{"link": n % links, "http_fault": fault} for n in range(count)]}))
PY
python3 "$root/tools/netlab/netlab.py" run --links "$links" --cameras "$lab" -- \
  env VELARION_PROGRAM="$build/velarion" PYTHONDONTWRITEBYTECODE=1 \
  python3 "$root/bench/slow_devices_bench.py"

#!/usr/bin/env bash
# Times velarion-scan against gssdp-discover and nmap's broadcast-wsdd-discover
# script: how long each takes until it has printed every camera of a private
# lab of simulated cameras on one link, RUNS times in turn (default 3), in a
# lab of 200 and one of 500 cameras (or the sizes given after RUNS).
#   bench/run_scan_bench.sh [RUNS] [CAMERAS...]
# Every tool runs inside the lab's host namespace only. Installs gupnp-tools
# and nmap when they are missing. The build directory is build-bench-scan
# (optimised, without the user interface); VELARION_BENCH_BUILD names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELARION_BENCH_BUILD:-$root/build-bench-scan}
runs=${1:-3}
shift $(($# > 0 ? 1 : 0))
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(200 500)

missing=()
for package in gupnp-tools nmap; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -DVELARION_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target velarion-scan >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for cameras in "${sizes[@]}"; do
  echo "== $cameras cameras"
  # One link, one flat 10.77.0.0/22 (a /24 holds too few): 10.77.1.2 on, 250 a /24.
  python3 -c "import json, sys
n = int(sys.argv[1])
cameras = [{'link': 0, 'address': f'10.77.{1 + k // 250}.{2 + k % 250}', 'prefix': 22}
           for k in range(n)]
json.dump({'cameras': cameras}, sys.stdout)" "$cameras" >"$work/cameras.json"
  python3 "$root/tools/netlab/netlab.py" run --cameras "$work/cameras.json" -- \
    python3 "$root/bench/scan_bench.py" "$build/velarion-scan" "$runs"
done

#!/usr/bin/env bash
# Uploads a firmware file to one simulated camera over a lab link shaped to
# 100 Mbit/s, alternating the program's upload worker and curl sending the same
# file to the same camera, RUNS times each (default 3); then the worker once
# with a file a quarter of the size, to show that memory does not grow with it.
#   bench/run_firmware_bench.sh [RUNS] [MIB]     (MIB: file size, default 64)
# The build directory is build-bench-firmware (optimised, without the user
# interface); VELARION_BENCH_BUILD names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELARION_BENCH_BUILD:-$root/build-bench-firmware}
runs=${1:-3}
mib=${2:-64}

command -v curl >/dev/null || { echo "needs curl (apt-get install curl)" >&2; exit 1; }
cmake -S "$root" -B "$build" -DVELARION_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target firmware_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/firmware.bin"
head -c $((mib * 256 * 1024)) /dev/urandom >"$work/quarter.bin"

# Runs in the lab's host namespace: lan0 is the host's link to the camera.
cat >"$work/in_lab.sh" <<INNER
set -euo pipefail
tc qdisc add dev lan0 root tbf rate 100mbit burst 64kb latency 50ms
address=\$(echo "\$VELARION_LAB_PEERS" | cut -d, -f2)
for run in \$(seq 1 $runs); do
  "$build/bench/firmware_bench" "$work/firmware.bin" 2>/dev/null
  # No "Expect: 100-continue": the camera answers only once the whole body is in.
  curl -s -o /dev/null -H 'Expect:' -u admin:admin -w 'curl %{time_total} s\n' \
    -F "upfile=@$work/firmware.bin;type=application/octet-stream" \
    "http://\$address/cgi-bin/set_firmware.cgi"
done
echo "quarter size:"
"$build/bench/firmware_bench" "$work/quarter.bin" 2>/dev/null
INNER
python3 "$root/tools/netlab/netlab.py" run --camera-count 1 -- bash "$work/in_lab.sh"

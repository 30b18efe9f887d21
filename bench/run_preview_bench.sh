#!/usr/bin/env bash
# Builds the preview benchmark optimised (in build-bench-preview) and runs it on a
# private X server. Exit status 1 when the mean frame misses the target.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench-preview -DCMAKE_BUILD_TYPE=Release -DVELARION_GUI=ON >/dev/null
if ! cmake --build build-bench-preview -j"${JOBS:-2}" --target preview_bench >build-bench-preview/build.log 2>&1; then
  cat build-bench-preview/build.log
  exit 2
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" build-bench-preview/bench/preview_bench

#!/usr/bin/env bash
# Shows Velarion on this desktop with simulated cameras, in a private network
# made of network namespaces: nothing is sent on this machine's own network.
# Usage: tools/demo.sh [number of cameras, default 8]   (needs root for the namespaces)
set -euo pipefail
cd "$(dirname "$0")/.."
cameras=${1:-8}
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target velarion
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo --preserve-env=DISPLAY,XAUTHORITY)
demo_folder=$(mktemp -d)
cd "$demo_folder"  # the program keeps its camera cache ("cache") in the folder it starts in
exec "${as_root[@]}" python3 "$OLDPWD/tools/netlab/netlab.py" run --camera-count "$cameras" \
  -- "$OLDPWD/build/velarion"

#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Velarion.
# It builds everything `cmake --install build` copies (the programs and the
# icons), so that an install can follow.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target installable
exec build/velarion "$@"

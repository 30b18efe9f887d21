#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit, GUI (under Xvfb),
# end-to-end in private network namespaces; then the core's tests again under
# AddressSanitizer+UndefinedBehaviorSanitizer and ThreadSanitizer; each fuzz
# target briefly; last, the Windows cross-build's tests under Wine.
# Namespace tests need root; without it they are reported as skipped.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
started=$SECONDS

section() { printf '\n=== %s (%ds)\n' "$1" $((SECONDS - started)); }

section "format"
tools/check-format.sh

build_and_test() {
  local dir=$1 label=$2
  shift 2
  cmake -S . -B "$dir" -DVELARION_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" ${label:+-L "$label"})
}

section "all tests"
build_and_test build-test "" -DCMAKE_BUILD_TYPE=Debug

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
section "core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_and_test build-asan core -DCMAKE_BUILD_TYPE=Debug -DVELARION_GUI=OFF -DVELARION_SANITIZE=address

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
section "core tests under ThreadSanitizer"
build_and_test build-tsan core -DCMAKE_BUILD_TYPE=Debug -DVELARION_GUI=OFF -DVELARION_SANITIZE=thread

section "fuzz targets, 20 s each (see fuzz/README.md for longer runs)"
tools/fuzz.sh all 20

# After every Linux section: its first run installs the cross-compiler and Wine
# and builds googletest for Windows, and a failure here never hides a Linux result.
section "Windows: cross-build, the core's unit tests and velarion-scan.exe under Wine"
tools/windows/build.sh
tools/windows/test.sh build-test/velarion-scan

section "done"

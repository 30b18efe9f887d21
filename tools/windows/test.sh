#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (build it first with
# tools/windows/build.sh): the core's unit tests with CTest, velarion-scan.exe
# against the Linux velarion-scan (the first argument) in a lab of simulated
# cameras, velarion.exe in such a lab on an X server of its own, and the
# installer. Every Wine run is inside a network namespace made for it, with a Wine
# prefix and server of its own (tools/windows/wine-here.sh); without root, which
# the namespaces need, the tests are reported as skipped.
#   usage: tools/windows/test.sh LINUX_VELARION_SCAN
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_scan=$(realpath "$1")

if [ "$(id -u)" -ne 0 ]; then
  echo "Windows tests skipped: Wine runs only inside network namespaces, which need root"
  exit 0
fi

echo "--- the core's unit tests under Wine"
# A namespace with nothing but its loopback link: unit tests send nothing, and a
# mistake among them stays inside it.
unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash \
  tools/windows/wine-here.sh \
  ctest --test-dir build-windows --output-on-failure -j"$(nproc)" -L core -LE linux_only

echo "--- velarion-scan.exe under Wine against the Linux velarion-scan, in a lab"
python3 tools/netlab/netlab.py run --links 2 --cameras tests/windows/scan_cameras.json -- \
  env VELARION_SCAN="$linux_scan" VELARION_SCAN_EXE="$PWD/build-windows/dist/velarion-scan.exe" \
  PYTHONDONTWRITEBYTECODE=1 \
  tools/windows/wine-here.sh python3 tests/windows/scan_compare.py tests/windows/scan_cameras.json -v

echo "--- velarion.exe under Wine, Xvfb and openbox, in a lab"
python3 tools/netlab/netlab.py run --links 2 --cameras tests/windows/scan_cameras.json -- \
  env VELARION_SCAN="$linux_scan" VELARION_PROGRAM_EXE="$PWD/build-windows/dist/velarion.exe" \
  PYTHONDONTWRITEBYTECODE=1 \
  tools/windows/wine-here.sh python3 tests/windows/gui_smoke.py tests/windows/scan_cameras.json -v

echo "--- the installer under Wine: a silent install and uninstall"
setup=$(echo build-windows/dist/velarion-*-setup.exe)
unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash \
  env VELARION_SETUP_EXE="$PWD/$setup" PYTHONDONTWRITEBYTECODE=1 \
  tools/windows/wine-here.sh python3 tests/windows/installer_test.py -v

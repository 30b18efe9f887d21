#!/usr/bin/env bash
# Cross-builds Velarion for 64-bit Windows on Debian with mingw-w64: installs what
# is missing, builds googletest for Windows once into a cache outside the clone,
# then the core libraries, velarion-scan.exe and the core's unit tests (Debug,
# warnings as errors) in build-windows/, and copies velarion-scan.exe to
# build-windows/dist/. No arguments. The cache is $VELARION_WINDOWS_CACHE, or
# velarion-windows under $XDG_CACHE_HOME (~/.cache); an entry is named by the
# versions and options it was built with, and appears whole or not at all.
set -euo pipefail
cd "$(dirname "$0")/../.."

PACKAGES=(
  cmake
  g++-mingw-w64-x86-64-posix
  wine wine64
  libgtest-dev  # googletest's sources, built here for Windows
  iproute2      # the namespaces that Wine runs in
)
missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

toolchain=$PWD/tools/windows/mingw-w64-x86_64.cmake
jobs=$(nproc)
cache=${VELARION_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velarion-windows}
mkdir -p "$cache"

# Builds a dependency from source folder $2 into cache entry $1 unless it is
# there: in a scratch folder beside it, renamed into place once installed, so
# an interrupted build leaves no half-filled entry. Further CMake options follow.
build_dependency() {
  local entry=$1 source=$2
  shift 2
  [ -d "$entry" ] && return 0
  local work
  work=$(mktemp -d "$cache/.building.XXXXXX")
  # shellcheck disable=SC2064  # the folder is fixed now
  trap "rm -rf '$work'" EXIT
  echo "Building $(basename "$entry") into $cache"
  nice -n 19 cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/prefix" "$@" >/dev/null
  nice -n 19 cmake --build "$work/build" -j"$jobs" >/dev/null
  cmake --install "$work/build" >/dev/null
  mv "$work/prefix" "$entry"
  rm -rf "$work"
  trap - EXIT
}

compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
gtest=$cache/googletest-$gtest_version-mingw-gcc$compiler-release
build_dependency "$gtest" /usr/src/googletest -DBUILD_GMOCK=OFF

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug \
  -DVELARION_GUI=OFF -DVELARION_WERROR=ON -DCMAKE_PREFIX_PATH="$gtest" >/dev/null
cmake --build build-windows -j"$jobs"

mkdir -p build-windows/dist
cp build-windows/velarion-scan.exe build-windows/dist/
echo "Windows build: $PWD/build-windows/dist/velarion-scan.exe"

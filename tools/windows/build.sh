#!/usr/bin/env bash
# Cross-builds Velarion for 64-bit Windows on Debian with mingw-w64: installs what
# is missing, builds the dependencies for Windows once into a cache outside the
# clone (googletest; wxMSW with libjpeg-turbo and libpng from Debian's source
# packages, zlib from libz-mingw-w64-dev), then the programs and the core's unit
# tests in one Release build in build-windows/ with warnings as errors, and
# writes build-windows/dist/: velarion.exe, velarion-scan.exe, the portable zip
# and the NSIS installer. No arguments.
# The cache is $VELARION_WINDOWS_CACHE, or velarion-windows under
# $XDG_CACHE_HOME (~/.cache); an entry is named by the versions and options it
# was built with, and appears whole or not at all.
set -euo pipefail
cd "$(dirname "$0")/../.."

PACKAGES=(
  cmake
  g++-mingw-w64-x86-64-posix
  wine wine64
  libgtest-dev       # googletest's sources, built here for Windows
  dpkg-dev           # apt-get source unpacks wxWidgets, libjpeg-turbo and libpng with it
  libz-mingw-w64-dev # zlib for Windows, for libpng and wxWidgets
  librsvg2-bin       # draws the program's icon from its SVG picture for the .ico
  imagemagick        # packs those pictures into the .ico
  nsis               # the installer
  time               # the dependency builds' CPU and wall time
  iproute2           # the namespaces that Wine runs in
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

# googletest, libjpeg-turbo, libpng and wxWidgets: NAME=FOLDER lines.
dependencies=$(tools/windows/dependencies.sh "$cache")
dependency() { sed -n "s/^$1=//p" <<<"$dependencies"; }
gtest=$(dependency googletest)
wx=$(dependency wxwidgets)
libraries="$wx;$(dependency libjpeg);$(dependency libpng)"

# One Release build, as shipped, with warnings as errors: the programs and the
# core's unit tests, so that the tests run the code that ships and nothing is
# compiled twice. The static wxMSW's wx-config, not the system's, names its
# libraries and libjpeg's and libpng's folders.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVELARION_GUI=ON -DVELARION_WERROR=ON -DCMAKE_PREFIX_PATH="$gtest" \
  -DwxWidgets_CONFIG_EXECUTABLE="$wx/bin/wx-config" -DVELARION_WINDOWS_LIBRARIES="$libraries" \
  >/dev/null
cmake --build build-windows -j"$jobs"

tools/windows/package.sh build-windows

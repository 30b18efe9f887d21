#!/usr/bin/env bash
# Writes build-windows/dist/ from the Release build in folder RELEASE:
# velarion.exe and velarion-scan.exe (stripped), the portable
# velarion-VERSION-windows-x64.zip (one folder, Velarion, holding both programs:
# unpacked anywhere the user may write, the program keeps its cache beside
# itself) and the installer velarion-VERSION-setup.exe (NSIS, tools/windows/
# velarion.nsi).
#   usage: package.sh RELEASE
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")
dist=build-windows/dist
rm -rf "$dist"
mkdir -p "$dist"
for program in velarion velarion-scan; do
  x86_64-w64-mingw32-strip -o "$dist/$program.exe" "$release/$program.exe"
done

portable=$(mktemp -d)
# shellcheck disable=SC2064  # the folder is fixed now
trap "rm -rf '$portable'" EXIT
mkdir "$portable/Velarion"
cp "$dist/velarion.exe" "$dist/velarion-scan.exe" "$portable/Velarion/"
zip=$PWD/$dist/velarion-$version-windows-x64.zip
(cd "$portable" && cmake -E tar cf "$zip" --format=zip Velarion)

makensis -V2 -DVERSION="$version" -DPROGRAMS="$PWD/$dist" \
  -DICON="$PWD/$release/resources/windows/velarion.ico" \
  -DOUTFILE="$PWD/$dist/velarion-$version-setup.exe" tools/windows/velarion.nsi

echo "Windows build: $PWD/$dist"
ls -l "$dist"

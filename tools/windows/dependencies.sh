#!/usr/bin/env bash
# Builds Velarion's Windows dependencies into the cache folder CACHE unless they
# are there: googletest from libgtest-dev's sources, and a static wxMSW (core and
# base) with libjpeg-turbo and libpng, from the Debian source packages that the
# machine's own apt sources offer (zlib is libz-mingw-w64-dev's). Each entry is
# named by the versions and options it was built with; it is built in a scratch
# folder beside it and renamed into place once installed, so an interrupted
# build leaves no half-filled entry. Prints the entries as NAME=FOLDER lines.
# Each build's CPU and wall time (/usr/bin/time -v) is kept in its entry as
# build-time.txt and summed up on stderr.
#   usage: dependencies.sh CACHE
set -euo pipefail
cd "$(dirname "$0")/../.."
cache=$1
toolchain=$PWD/tools/windows/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
compiler=gcc$(${host}-g++-posix -dumpfullversion)
mkdir -p "$cache"

scratch=$(mktemp -d "$cache/.building.XXXXXX")
# shellcheck disable=SC2064  # the folder is fixed now
trap "rm -rf '$scratch'" EXIT

# build_timed NAME STAGE COMMAND...: runs COMMAND under /usr/bin/time -v, keeps
# the figures in STAGE/build-time.txt and says them on stderr.
build_timed() {
  local name=$1 stage=$2
  shift 2
  echo "Building $name for Windows (a one-time build into $cache)" >&2
  mkdir -p "$stage"
  /usr/bin/time -v -o "$scratch/time.txt" nice -n 19 "$@" >"$scratch/$name.log" 2>&1 || {
    tail -n 40 "$scratch/$name.log" >&2
    echo "dependencies.sh: building $name failed" >&2
    return 1
  }
  cp "$scratch/time.txt" "$stage/build-time.txt"
  awk -v name="$name" -F': ' '
    /User time/ { user = $2 } /System time/ { kernel = $2 }
    /Elapsed \(wall clock\)/ { wall = $2 }
    END { printf "Built %s: %.0f CPU-s, wall %s\n", name, user + kernel, wall }' \
    "$scratch/time.txt" >&2
}

# Installs the CMake project in source folder $3 into cache entry $2 (named $1
# in messages) unless it is there. Further CMake options follow.
cmake_entry() {
  local name=$1 entry=$2 source=$3
  shift 3
  [ -d "$entry" ] && return 0
  local work=$scratch/$name
  build_timed "$name" "$work/prefix" bash -c '
    cmake -S "$1" -B "$2/build" -DCMAKE_TOOLCHAIN_FILE="$3" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$2/prefix" "${@:5}" &&
      cmake --build "$2/build" -j"$4" && cmake --install "$2/build"' \
    bash "$source" "$work" "$toolchain" "$jobs" "$@"
  mv "$work/prefix" "$entry"
}

# Source packages come through a private apt state that lists deb-src entries
# derived from the machine's own apt sources; nothing of the system's changes.
apt_state=$scratch/apt
apt_options=(
  -o Dir::Etc::SourceList="$apt_state/sources.list" -o Dir::Etc::SourceParts="$apt_state/parts"
  -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User="$(id -un)"
)
mkdir -p "$apt_state/lists/partial" "$apt_state/parts"
tools/windows/deb_src_list.py >"$apt_state/sources.list"
apt-get "${apt_options[@]}" update -qq >/dev/null

# The versions of source package $1 that the archive lists, newest first.
source_versions() {
  apt-cache "${apt_options[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' |
    sort -u | sort -r -V
}

# Sets $source_entry to the cache entry of source package $1, named
# $2-VERSION-$3 (the epoch left out): the newest version whose entry is there,
# or else the newest one whose sources download, built into its entry by
# command $4 with the unpacked source folder and the entry's staging folder.
source_entry() {
  local package=$1 name=$2 suffix=$3 build=$4 version entry
  for version in $(source_versions "$package"); do
    entry=$cache/$name-${version#*:}-$suffix
    if [ -d "$entry" ]; then
      source_entry=$entry
      return 0
    fi
  done
  for version in $(source_versions "$package"); do
    entry=$cache/$name-${version#*:}-$suffix
    local work=$scratch/$name
    rm -rf "$work" && mkdir -p "$work"
    # The archive may list a version whose files its mirror no longer has.
    if (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$version" >/dev/null 2>&1); then
      "$build" "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$entry"
      source_entry=$entry
      return 0
    fi
  done
  echo "dependencies.sh: no version of $package's sources could be downloaded" >&2
  return 1
}

gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
gtest=$cache/googletest-$gtest_version-mingw-$compiler-release
cmake_entry googletest "$gtest" /usr/src/googletest -DBUILD_GMOCK=OFF

# Static libraries, without the SIMD code (it would need nasm): the preview
# decodes about one picture a second.
build_jpeg() {
  cmake_entry libjpeg-turbo "$2" "$1" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
}
source_entry libjpeg-turbo libjpeg-turbo "mingw-$compiler-static" build_jpeg
jpeg=$source_entry

build_png() {
  cmake_entry libpng "$2" "$1" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}
source_entry libpng1.6 libpng "mingw-$compiler-static" build_png
png=$source_entry

# wxMSW, static, with what the program uses: the libraries and features it
# never calls are switched off, which saves about a third of the build.
wx_options=(
  --host=$host --with-msw --disable-shared
  --with-libjpeg=sys --with-libpng=sys --with-zlib=sys --without-libtiff --without-expat
  --without-liblzma --without-libcurl --without-opengl --with-regex=no
  --disable-xrc --disable-html --disable-htmlhelp --disable-help --disable-mshtmlhelp
  --disable-aui --disable-propgrid --disable-ribbon --disable-stc --disable-richtext
  --disable-mediactrl --disable-webview --disable-sound --disable-joystick
  --disable-grid --disable-dataviewctrl --disable-calendar --disable-datepick --disable-timepick
  --disable-treelist --disable-wizarddlg --disable-docview --disable-mdi --disable-mdidoc
  --disable-printarch --disable-postscript --disable-sockets --disable-protocols --disable-url
  --disable-fs_inet --disable-ipc --disable-webrequest --disable-debugreport --disable-secretstore
  --disable-fswatcher --disable-dialupman --disable-notifmsg --disable-taskbaricon
)
wx_options_hash=$(printf '%s\n' "${wx_options[@]}" "$jpeg" "$png" | sha256sum | cut -c1-8)
build_wx() {
  local source=$1 entry=$2 work=$scratch/wxwidgets
  # Configured for its final place (wx-config names it), installed into a
  # staging root and moved there.
  build_timed wxWidgets "$work/stage" bash -c '
    mkdir -p "$2/build" && cd "$2/build" &&
      "$1/configure" --prefix="$3" "${@:6}" \
        CC='"$host"'-gcc-posix CXX='"$host"'-g++-posix \
        CPPFLAGS="-I$4/include -I$5/include" LDFLAGS="-L$4/lib -L$5/lib" &&
      make -j'"$jobs"' && make install DESTDIR="$2/root"' \
    bash "$source" "$work" "$entry" "$jpeg" "$png" "${wx_options[@]}"
  mv "$work/stage/build-time.txt" "$work/root$entry/"
  mv "$work/root$entry" "$entry"
}
source_entry wxwidgets3.2 wxwidgets "msw-static-mingw-$compiler-$wx_options_hash" build_wx
wx=$source_entry

echo "googletest=$gtest"
echo "libjpeg=$jpeg"
echo "libpng=$png"
echo "wxwidgets=$wx"

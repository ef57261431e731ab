#!/usr/bin/env bash
# Cross-builds the Qt-free core, the platform layer, the core tests and the file-gate
# benchmark as Windows x86-64 executables (mingw-w64) and runs the tests under Wine.
#   scripts/build-windows.sh          install, build, run the tests
#   scripts/build-windows.sh --bench  also run the file-gate benchmark under Wine
# Third-party libraries are built for Windows once from Debian's source packages
# and kept in ${QUARNEL_WINDOWS_BUILD_DIR:-build-windows}/deps.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$(realpath -m "${QUARNEL_WINDOWS_BUILD_DIR:-build-windows}")
deps=$build_dir/deps
prefix=$deps/prefix
toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
jobs=${QUARNEL_JOBS:-$(($(nproc) / 2 + 1))}
run_bench=false
[[ ${1:-} == --bench ]] && run_bench=true

SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"

install_packages() {
  local wanted=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev cmake make pkg-config autoconf automake libtool googletest
    nodejs) missing=()
  for pkg in "${wanted[@]}"; do
    if [[ $pkg == nodejs ]] && command -v node >/dev/null 2>&1; then continue; fi
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry; one is derived from the main archive's entry.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  local list=/etc/apt/sources.list.d/quarnel-deb-src
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    # The security archive is left out: its source files are not always mirrored.
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /Types:.*deb/ && !/security/' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types: deb$/Types: deb-src/' | $SUDO tee "$list.sources" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' | $SUDO tee "$list.list" >/dev/null
  fi
  $SUDO apt-get update -qq >&2
}

# Unpacks Debian's source package $1 into $deps/src and prints its folder.
fetch_source() {
  local package=$1 folder
  mkdir -p "$deps/src"
  folder=$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  if [[ -z $folder ]]; then
    ensure_deb_src
    (cd "$deps/src" && apt-get source -qq "$package" >&2) || return 1
    folder=$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  fi
  echo "$folder"
}

# Each step answers its own failure: these run where `set -e` does not reach (under `if`).
cmake_library() {
  local source=$1 name=$2
  shift 2
  [[ -d $source ]] || return 1
  cmake -S "$source" -B "$deps/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" || return 1
  cmake --build "$deps/build/$name" -j "$jobs" || return 1
  cmake --install "$deps/build/$name"
}

# Built as C++20 like the tests, so that its printers know char8_t.
build_googletest() { cmake_library /usr/src/googletest googletest -DCMAKE_CXX_STANDARD=20; }

build_nlohmann-json3() { cmake_library "$(fetch_source nlohmann-json3)" nlohmann-json3 -DJSON_BuildTests=OFF; }

build_brotli() {
  cmake_library "$(fetch_source brotli)" brotli -DBROTLI_DISABLE_TESTS=ON || return 1
  # Its build installs DLL import libraries under the plain names: link the static
  # ones, which also need the common library named as a plain requirement.
  for lib in common dec enc; do
    cp "$prefix/lib/libbrotli$lib-static.a" "$prefix/lib/libbrotli$lib.a" || return 1
    rm -f "$prefix/lib/libbrotli$lib.dll.a"
    sed -i 's/^Requires.private:/Requires:/' "$prefix/lib/pkgconfig/libbrotli$lib.pc" || return 1
  done
}

build_libsodium() {
  local source
  source=$(fetch_source libsodium) || return 1
  # Debian's source keeps no generated configure script.
  [[ -x $source/configure ]] || (cd "$source" && autoreconf -fi) || return 1
  mkdir -p "$deps/build/libsodium"
  (cd "$deps/build/libsodium" &&
    "$source/configure" --host=$triplet --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking CC=$triplet-gcc-posix &&
    make -j "$jobs" && make install)
}

build_dependency() {
  local name=$1 stamp=$prefix/.built-$1 log=$deps/build/$1.log
  [[ -f $stamp ]] && return 0
  echo "Building $name for Windows (log: $log)"
  mkdir -p "$deps/build"
  if ! "build_$name" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    exit 1
  fi
  touch "$stamp"
}

install_packages
for dependency in googletest nlohmann-json3 brotli libsodium; do build_dependency "$dependency"; done

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=""
cmake -S . -B "$build_dir/quarnel" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DQUARNEL_BUILD_SHELL=OFF \
  -DQUARNEL_WARNINGS_AS_ERRORS="${QUARNEL_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build_dir/quarnel" -j "$jobs" --target quarnel_core_tests file_gate_bench

export WINEPREFIX=$build_dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)
# The suite runs as one process: Wine's start-up is the slow part.
"$wine" "$build_dir/quarnel/tests/quarnel_core_tests.exe" --gtest_brief=1
if $run_bench; then QUARNEL_BENCH_READS=${QUARNEL_BENCH_READS:-10000} "$wine" "$build_dir/quarnel/bench/file_gate_bench.exe"; fi

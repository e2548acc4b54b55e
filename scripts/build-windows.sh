#!/usr/bin/env bash
# Builds the Windows plug-in, Varnwright.asi, with MinGW-w64 from the same CMake files as the
# Linux build (preset windows-cross, build/windows-cross), together with the programs that test
# it under Wine.
#
# Its dependencies are linked statically, so that the plug-in needs no DLL beyond Windows' own
# and the script hook's. tinyxml2 and libcurl are built from Debian's source packages of the very
# versions the Linux build links (libcurl with Schannel, HTTP and HTTPS only); json, fmt
# (header-only) and SimpleIni are the Debian headers. They are built once per build folder, in
# build/windows-cross/deps, and reused; delete that folder to build them again.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows-cross
deps=$PWD/$build/deps
prefix=$deps/prefix
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=${VARN_JOBS:-4}

# Source entries for apt, derived from the machine's own package entries and kept in the build
# folder: apt reads them through its options only, so the system's lists stay as they are.
fetch_sources() {
  local apt=$deps/apt
  rm -rf "$apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  : >"$apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt/sources.list"
  fi
  local f
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root" -qq)
  apt-get "${apt_opts[@]}" update
  rm -rf "$deps/src"
  mkdir -p "$deps/src"
  local pkg
  for pkg in libtinyxml2-dev libcurl4-openssl-dev; do
    local source
    source=$(dpkg-query -W -f='${source:Package}=${source:Version}' "$pkg")
    echo "build-windows: fetching the source of $source"
    (cd "$deps/src" && apt-get "${apt_opts[@]}" source "$source" >/dev/null)
  done
}

build_tinyxml2() {
  local src
  src=$(find "$deps/src" -maxdepth 1 -type d -name 'tinyxml2-*' | head -n1)
  cmake -S "$src" -B "$deps/build/tinyxml2" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$deps/build/tinyxml2" -j "$jobs" >/dev/null
  cmake --install "$deps/build/tinyxml2" >/dev/null
}

build_curl() {
  local src
  src=$(find "$deps/src" -maxdepth 1 -type d -name 'curl-*' | head -n1)
  cmake -S "$src" -B "$deps/build/curl" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON >/dev/null
  cmake --build "$deps/build/curl" -j "$jobs" >/dev/null
  cmake --install "$deps/build/curl" >/dev/null
}

# The header-only dependencies, staged in the prefix so that no Linux header folder is searched.
stage_headers() {
  mkdir -p "$prefix/include"
  local header
  for header in nlohmann fmt SimpleIni.h; do
    ln -sfn "/usr/include/$header" "$prefix/include/$header"
  done
}

stamp=$deps/built.stamp
wanted="$(dpkg-query -W -f='${source:Package}=${source:Version} ' libtinyxml2-dev libcurl4-openssl-dev)"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  start=$SECONDS
  rm -rf "$deps"
  mkdir -p "$deps"
  fetch_sources
  build_tinyxml2
  build_curl
  stage_headers
  echo "$wanted" >"$stamp"
  echo "build-windows: dependencies built in $((SECONDS - start)) s"
fi

cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j "$jobs"
echo "build-windows: $build/bin/Varnwright.asi"

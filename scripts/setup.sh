#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine. Safe to run again: packages
# already present are skipped, so a prepared machine pays only for the dpkg query.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libtinyxml2-dev nlohmann-json3-dev libfmt-dev libsimpleini-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev fonts-dejavu-core
  libsdl2-dev libx11-dev libxtst-dev xvfb  # varnwright-sim --window; its test runs it under Xvfb
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev wine wine64
  openssl python3 ca-certificates
  clang
)
# clang: the Windows tests compile script/host.h for the MSVC target with it, to check the names
# MSVC decorates it to. scripts/fuzz.sh also needs libFuzzer and its sanitizer runtimes, which
# the normal build and tests never need.
if [ "${VARN_FUZZ:-0}" = "1" ]; then
  packages+=(libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

#!/usr/bin/env bash
# Compiles every plug-in source for Windows x64 with MinGW-w64, to objects, without linking, so
# that nothing Linux-only creeps into the plug-in. The dependencies' own headers serve, staged in
# a folder of their own so that none of the system's Linux headers come along.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=x86_64-w64-mingw32-g++-posix
out=build/windows
stage=$out/include
rm -rf "$out"
mkdir -p "$stage"
# Debian keeps some of them (curl) in the multiarch folder; their platform checks are made at
# compile time, so they serve the Windows target as well.
for header in tinyxml2.h SimpleIni.h ConvertUTF.h nlohmann fmt curl; do
  for dir in /usr/include /usr/include/x86_64-linux-gnu; do
    if [ -e "$dir/$header" ]; then ln -s "$dir/$header" "$stage/$header"; break; fi
  done
done

mapfile -t sources < <(find script handling files memory info menu editor plugin -name '*.cpp' 2>/dev/null | sort)
echo "windows check: compiling ${#sources[@]} plug-in sources with $cxx"
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  obj="'"$out"'/$(echo "{}" | tr / _).o"
  '"$cxx"' -std=c++20 -Wall -Wextra -Werror -O0 -I. -isystem '"$stage"' -DCURL_STATICLIB -c "{}" -o "$obj" \
    || { echo "windows check: {} failed" >&2; exit 255; }'
echo "windows check: all ${#sources[@]} sources compiled"

#!/usr/bin/env bash
# Builds the Windows plug-in, runs its tests under Wine and packs what players install:
#
#   dist/Varnwright-<version>-win64.zip
#     Varnwright.asi                 into the game's folder, beside the script hook
#     Varnwright/                    the plug-in's data folder: the files of data/
#       flags.json, notes.json, settings_menu.ini, HandlingFiles/...
#     README.txt                     for players: docs/README.txt with the version filled in,
#                                    in Windows line endings
#
# The package is checked after it is written: every file is in it, and its Varnwright.asi is,
# byte for byte, the file the Wine tests loaded.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows-cross
dll=$build/bin/Varnwright.asi

version=$({ cat script/*.h plugin/*.h 2>/dev/null || true; } | sed -n 's/.*kProgramVersion = "v\{0,1\}\([^"]*\)".*/\1/p' | head -n1)
if [ -z "$version" ]; then
  echo "package: no kProgramVersion found in script/ or plugin/" >&2
  exit 1
fi

bash scripts/build-windows.sh
tested=$(sha256sum "$dll" | cut -d' ' -f1)
ctest --preset windows-cross
if [ "$(sha256sum "$dll" | cut -d' ' -f1)" != "$tested" ]; then
  echo "package: $dll changed while it was being tested" >&2
  exit 1
fi

name=Varnwright-$version-win64
zip=$PWD/dist/$name.zip
stage=$build/package
rm -rf "$stage" "$zip"
mkdir -p "$stage/Varnwright" dist
cp "$dll" "$stage/Varnwright.asi"
cp -R data/. "$stage/Varnwright/"
sed -e "s/@VERSION@/v$version/" -e 's/$/\r/' docs/README.txt >"$stage/README.txt"
# Paths in the archive as they are on disk, one per file, sorted, so the listing is the same
# every time and can be compared below.
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort >../package-files.txt)
(cd "$stage" && cmake -E tar cf "$zip" --format=zip --files-from=../package-files.txt)

# The check reads the archive back, not the staging folder.
check=$build/package-check
rm -rf "$check"
mkdir -p "$check"
(cd "$check" && cmake -E tar xf "$zip")
missing=0
for f in Varnwright.asi README.txt Varnwright/flags.json Varnwright/notes.json Varnwright/settings_menu.ini; do
  if [ ! -s "$check/$f" ]; then
    echo "package: $f is missing or empty in $zip" >&2
    missing=1
  fi
done
if [ -z "$(find "$check/Varnwright/HandlingFiles" -name '*.xml' -type f 2>/dev/null)" ]; then
  echo "package: $zip holds no example in Varnwright/HandlingFiles" >&2
  missing=1
fi
if grep -q "@VERSION@" "$check/README.txt" 2>/dev/null || ! grep -q "^Varnwright v$version" "$check/README.txt" 2>/dev/null; then
  echo "package: README.txt in $zip does not name version v$version" >&2
  missing=1
fi
if ! diff -r data "$check/Varnwright" >&2; then
  echo "package: the data folder in $zip is not data/ as it stands" >&2
  missing=1
fi
if [ "$(sha256sum "$check/Varnwright.asi" | cut -d' ' -f1)" != "$tested" ]; then
  echo "package: the Varnwright.asi in $zip is not the one the Wine tests loaded" >&2
  missing=1
fi
[ "$missing" -eq 0 ] || exit 1
rm -rf "$check"
echo "package: dist/$name.zip ($(wc -l <"$build/package-files.txt") files; Varnwright.asi sha256 $tested)"

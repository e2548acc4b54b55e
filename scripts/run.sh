#!/usr/bin/env bash
# Installs what is missing, builds, and runs the plug-in in the simulated game. Arguments go to
# varnwright-sim (see --help). Without arguments it plays the tour of the menu in
# scripts/tour.txt and writes a picture of each of its moments into build/default/tour/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default >&2
if [ "$#" -eq 0 ]; then
    mkdir -p build/default/tour
    rm -f build/default/tour/frame-*.png
    set -- --input scripts/tour.txt --out build/default/tour
fi
exec build/default/bin/varnwright-sim "$@"

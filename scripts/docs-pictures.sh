#!/usr/bin/env bash
# Makes the pictures of the README's "For players" section again: plays the demo's tour
# (scripts/tour.txt, as scripts/run.sh does) in the simulated game and copies the pictures of the
# frames listed here into docs/. When the tour changes, check each frame still shows its moment
# (scripts/run.sh prints what every shot of the tour is) and change the number here.
set -euo pipefail
cd "$(dirname "$0")/.."

# File in docs/, and the tour's frame it is taken from.
pictures=(
  "menu-main.png 40"     # the main menu, opened on its first row
  "menu-edit.png 310"    # "Edit current handling" on the car, its overlay drawn on the car
  "menu-load.png 950"    # "Load handling", the first file's overview beside it
  "menu-changes.png 1240"  # "Changes": every changed field, ORIGINAL -> NOW
  "menu-performance.png 3610"  # "Performance": a 0-100 km/h after one field changed, and before
)

frames=()
for entry in "${pictures[@]}"; do
  frames+=("${entry#* }")
done

bash scripts/setup.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default >&2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/default/bin/varnwright-sim --carvault --input scripts/tour.txt \
  --screenshot "$(IFS=,; echo "${frames[*]}")" --out "$out" >/dev/null

mkdir -p docs
for entry in "${pictures[@]}"; do
  file=${entry% *}
  frame=${entry#* }
  if [ ! -s "$out/frame-$frame.png" ]; then
    echo "docs-pictures: the tour wrote no picture of frame $frame" >&2
    exit 1
  fi
  cp "$out/frame-$frame.png" "docs/$file"
  echo "docs/$file (frame $frame)"
done

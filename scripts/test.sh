#!/usr/bin/env bash
# Builds and runs every test: the plain build, the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows plug-in, built with MinGW-w64, tested under Wine
# and packaged (scripts/package.sh builds, tests and checks it).
set -euo pipefail
cd "$(dirname "$0")/.."

# VARN_JOBS caps the parallel jobs of every step (the Windows build reads it too).
jobs=(${VARN_JOBS:+-j "$VARN_JOBS"})

bash scripts/setup.sh

cmake --preset default
cmake --build --preset default "${jobs[@]}"
ctest --preset default "${jobs[@]}"

cmake --preset sanitize
cmake --build --preset sanitize "${jobs[@]}"
ctest --preset sanitize "${jobs[@]}"

bash scripts/package.sh

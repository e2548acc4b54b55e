#!/usr/bin/env bash
# Builds and runs every test: the plain build, the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows plug-in, built with MinGW-w64, tested under Wine
# and packaged (scripts/package.sh builds, tests and checks it).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize

bash scripts/package.sh

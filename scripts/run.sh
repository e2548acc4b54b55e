#!/usr/bin/env bash
# Installs what is missing, builds, and runs the plug-in in the simulated game. Arguments go to
# varnwright-sim (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default >&2
exec build/default/bin/varnwright-sim "$@"

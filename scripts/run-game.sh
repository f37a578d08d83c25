#!/usr/bin/env bash
# Installs what is needed, builds the game and its sample content (no tests, no benchmarks), and
# starts it.
# Arguments are passed to the game (e.g. --resources DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BQ_GAME_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" --target brenmoor bq_content
exec "$build/src/Main/brenmoor" "$@"

#!/usr/bin/env bash
# Runs every benchmark; each prints its measurements beside a baseline taken in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${QUARNEL_BUILD_DIR:-build}")
export QUARNEL_BUILD_DIR=$build_dir
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
for bench in bench/*.bench.mjs; do
  [[ -e $bench ]] || continue
  echo "== $bench"
  node "$bench"
done
for bench in "$build_dir"/bench/*_bench; do
  [[ -x $bench ]] || continue
  echo "== $(basename "$bench")"
  "$bench"
done

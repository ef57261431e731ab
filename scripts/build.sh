#!/usr/bin/env bash
# Configures and builds into ${QUARNEL_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUARNEL_BUILD_DIR:-build}
# QUARNEL_WARNINGS_AS_ERRORS=ON makes any compiler warning fail the build (as the ci preset does).
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_WARNINGS_AS_ERRORS="${QUARNEL_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

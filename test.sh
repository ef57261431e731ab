#!/usr/bin/env bash
# Installs, builds and runs every test layer: C++ (ctest), interface models
# (node --test), pages (chromium) and the real program end to end.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
status=0
echo "== format check"
scripts/format.sh --check || status=1
QUARNEL_WARNINGS_AS_ERRORS=ON scripts/build.sh
build_dir=$(realpath "${QUARNEL_BUILD_DIR:-build}")
export QUARNEL_BUILD_DIR=$build_dir

echo "== C++ tests"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=1

echo "== core tests under the sanitizers"
scripts/sanitizer-tests.sh asan tsan || status=1
echo "== Windows core under Wine"
QUARNEL_WARNINGS_AS_ERRORS=ON scripts/build-windows.sh || status=1

echo "== interface models"
node --test tests/js/ || status=1

echo "== interface lint"
node tools/web/lint.mjs || status=1

echo "== pages in chromium"
node --test tests/pages/ || status=1

echo "== end to end"
export QT_QPA_PLATFORM=offscreen
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
node --test --test-concurrency=1 tests/e2e/ || status=1

exit $status

#!/usr/bin/env bash
# Builds the core tests under the sanitizers (presets asan and tsan) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUARNEL_JOBS:-8}
status=0
for preset in "$@"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== core tests under $preset"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=tests/support/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "build-$preset/tests/quarnel_core_tests" --gtest_brief=1 || status=1
done
exit $status

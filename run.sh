#!/usr/bin/env bash
# Installs what is missing, builds and starts Quarnel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
build_dir=${QUARNEL_BUILD_DIR:-build}

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  cat >&2 <<MSG
No display found (DISPLAY and WAYLAND_DISPLAY are empty), so no window can open.
Start Quarnel in a virtual display:   xvfb-run -a ./run.sh
or without any display at all:        QT_QPA_PLATFORM=offscreen ./run.sh
MSG
  exit 1
fi
# Chromium's sandbox refuses to run as root; only then is it switched off.
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$build_dir/src/shell/quarnel" "$@"

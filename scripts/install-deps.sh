#!/usr/bin/env bash
# Installs what building and testing Quarnel needs on Debian 12, skipping what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webenginecore6-bin
  nlohmann-json3-dev libsodium-dev libbrotli-dev libgtest-dev googletest
  nodejs npm chromium fonts-liberation2 fonts-noto-cjk fonts-symbola xvfb xauth xdg-utils
  locales clang-format poppler-utils flac eyed3
  sox libsox-fmt-base opus-tools
  lame
  librsvg2-bin webp libxml2-utils openssl
  minisign curl
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  # nodejs may come from another source than Debian; a working node is enough.
  if [[ $pkg == nodejs || $pkg == npm ]] && command -v "${pkg/nodejs/node}" >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages are pinned by package-lock.json; reinstall only when it changed.
stamp=node_modules/.lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi

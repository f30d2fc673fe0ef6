#!/usr/bin/env bash
# Installs what building, running and testing need, on Debian as root. Skips the
# package manager entirely when everything is already there.
set -euo pipefail
packages=(
  g++ clang cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libsqlcipher-dev libssl-dev libxlsxwriter-dev zlib1g-dev pxlib-dev
  libreoffice-calc-nogui unzip poppler-utils
  fonts-noto-cjk xvfb xauth qt6-translations-l10n
  dpkg-dev desktop-file-utils appstream xdotool x11-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

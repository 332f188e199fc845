#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (when missing), then configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
# Builds everything, or only the targets named in SETUP_TARGETS (space-separated).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

# One package a line, so that additions merge cleanly.
packages=(
  cmake
  make
  g++
  pkg-config
  libgtest-dev
  libgmock-dev
  qt6-base-dev
  qt6-base-private-dev
  fonts-liberation
  groff-base
  bash-completion
  libsqlite3-dev
  libpq-dev
  faketime
  libcairo2-dev
  libpango1.0-dev
  fonts-dejavu-core
  poppler-utils
  libzint-dev
  zbar-tools
  dmtx-utils
  libcups2-dev
  cups-daemon
  cups-client
  gettext
  locales
)
bash "$here/scripts/install-packages.sh" "${packages[@]}"

# A compiler cache, when the machine has one, makes rebuilds of other trees cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
targets=()
read -r -a targets <<<"${SETUP_TARGETS:-}"
if ((${#targets[@]})); then
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build" -j"$(nproc)"
fi

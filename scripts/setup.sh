#!/usr/bin/env bash
# Installs what building, running and testing Kelvora need on a fresh Debian 12 machine (nothing
# more: the benchmarks' peers come from bench/setup.sh), fetches the pinned page scripts and
# builds. Run from anywhere; builds into build/ at the top of the checkout.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

packages=(
    g++ cmake ninja-build pkg-config git ca-certificates clang-format
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-serialport-dev qt6-multimedia-dev
    qt6-webengine-dev libqcustomplot-dev libmicrohttpd-dev libcurl4-openssl-dev libsimpleini-dev
    libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core
    xvfb xauth x11-apps
    python3 python3-aiosmtpd openssl socat curl chromium
    librsvg2-bin desktop-file-utils appstream dpkg-dev
)
# Node.js may come from elsewhere (NodeSource bundles npm); install Debian's only when absent.
command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -f third_party/npm/node_modules/highcharts/highstock.js ] ||
   [ ! -f third_party/npm/node_modules/jquery/dist/jquery.min.js ]; then
    (cd third_party/npm && npm install --no-audit --no-fund --loglevel=error)
fi

jobs=$(nproc)
# KELVORA_WERROR=ON (as CI sets it) turns compiler warnings into errors.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_WERROR="${KELVORA_WERROR:-OFF}"
cmake --build build -j "$jobs"

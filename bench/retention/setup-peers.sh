#!/usr/bin/env bash
# Installs the peer of the CSV benchmark: Miller (Debian package "miller"). Not part of
# scripts/setup.sh: only the benchmark needs it.
set -euo pipefail
command -v mlr >/dev/null && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends miller

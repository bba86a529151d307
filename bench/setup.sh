#!/usr/bin/env bash
# Installs the peers the benchmarks compare Kelvora with: nginx and wrk (bench_intake), InfluxDB
# (bench_latency) and Miller (CSV conversion). Not needed to build, run or test Kelvora; run
# scripts/setup.sh first.
set -euo pipefail

packages=(nginx-light wrk influxdb miller)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Servers installed here must not keep running (nginx would hold port 80, Kelvora's default):
# the benchmarks start their own copies. A server that was already installed is left as it was.
for svc in nginx influxdb; do
    pkg=$svc; [ "$svc" = nginx ] && pkg=nginx-light
    case " ${missing[*]} " in *" $pkg "*) ;; *) continue ;; esac
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
        $sudo systemctl disable --now "$svc" >/dev/null 2>&1 || true
    elif command -v service >/dev/null; then
        $sudo service "$svc" stop >/dev/null 2>&1 || true
    fi
done

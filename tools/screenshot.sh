#!/usr/bin/env bash
# Starts a built Kelvora under a virtual display in a scratch folder, takes a screenshot of the
# whole screen after a few seconds and closes the program with SIGTERM.
#   tools/screenshot.sh OUT.png [FOLDER] [SECONDS] [-- commands run while the program is up]
# FOLDER may hold a prepared kelvora.ini and Data/ (it is used as the program folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
folder=${2:-$(mktemp -d)}
wait_s=${3:-4}
shift $(( $# < 3 ? $# : 3 ))
[ "${1:-}" = "--" ] && shift
cp "$top/build/kelvora" "$folder/kelvora"
cat > "$folder/.shot.sh" <<SH
cd "$folder"
KELVORA_LOCAL_IP=\${KELVORA_LOCAL_IP:-127.0.0.1} ./kelvora & pid=\$!
sleep $wait_s
$*
sleep 1
xwd -root -silent > "$folder/.shot.xwd"
kill -TERM \$pid; wait \$pid
SH
xvfb-run -a -s "-screen 0 1024x700x24 -dpi 96" bash "$folder/.shot.sh"
python3 "$top/tools/xwd2png.py" "$folder/.shot.xwd" "$out"
echo "$out"

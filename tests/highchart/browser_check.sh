#!/usr/bin/env bash
# The highchart page in a real browser: starts a built Kelvora without a display in a scratch
# folder with three days of generated readings, sends one reading, and loads the page through
# Kelvora's own web server in headless Chromium. Passes when both series are drawn with one
# point per record. Everything stays on 127.0.0.1.
#   browser_check.sh BUILD_DIR [SCREENSHOT.png]
set -euo pipefail
build=$(realpath "$1")
shot=${2:-}
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
    echo "chromium is missing: apt-get install chromium (scripts/setup.sh installs it)" >&2
    exit 1
fi

work=$(mktemp -d)
kelvora_pid=""
cleanup() {
    if [ -n "$kelvora_pid" ]; then
        kill -TERM "$kelvora_pid" 2>/dev/null || true
        wait "$kelvora_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cp "$build/kelvora" "$work/kelvora"
mkdir -p "$work/Data"
"$build/tools/datagen/kelvora-datagen" -o "$work/Data/data.txt" --days 3 >/dev/null
cat > "$work/kelvora.ini" <<INI
[ESPConfig]
ESPid=Check
[Server]
Port=$port
Auto=1
[Chart]
HighChart=1
HighChartDays=7
Title=Browser check
INI

# No display: Kelvora runs on the offscreen platform.
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    KELVORA_LOCAL_IP=127.0.0.1 KELVORA_PAGE_SCRIPTS="$build/share/kelvora/js" \
    ./kelvora >"$work/kelvora.log" 2>&1) &
kelvora_pid=$!

base="http://127.0.0.1:$port"
wait_for() { # seconds, command...
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        if [ $SECONDS -ge $deadline ]; then return 1; fi
        sleep 0.2
    done
}
server_up() { curl -s -o /dev/null "$base/js/highstock.js"; }
if ! wait_for 30 server_up; then
    echo "Kelvora's server did not come up" >&2; cat "$work/kelvora.log" >&2; exit 1
fi

reply=$(curl -s "$base/?id=Check&leftaxis=21.50&rightaxis=3.92&rssi=-67&time=321")
case "$reply" in *received*) ;; *) echo "unexpected reply: $reply" >&2; exit 1 ;; esac
records=$(grep -c . "$work/Data/data.txt")
# The page is made after the reply; wait until it holds the new reading too.
page_ready() {
    curl -s "$base/highchart.htm" -o "$work/page.htm" &&
        [ "$(grep -o 'Date.UTC' "$work/page.htm" | wc -l)" -eq $((2 * records)) ]
}
if ! wait_for 30 page_ready; then
    echo "the page never held $records records" >&2; exit 1
fi

# A page of our own next to it reads what the browser drew.
cat > "$work/Web/check.htm" <<'HTML'
<!DOCTYPE html>
<html><body>
<iframe id="page" src="highchart.htm" style="width:1100px;height:520px"></iframe>
<pre id="result">pending</pre>
<script>
function report() {
    var w = document.getElementById('page').contentWindow;
    var out = [];
    var chart = w.Highcharts && w.Highcharts.charts.filter(Boolean)[0];
    if (!chart) { out.push('no chart'); }
    else {
        chart.series.filter(function (s) { return !s.options.isInternal; }).forEach(function (s, i) {
            var path = w.document.querySelector('.highcharts-series-' + i + ' path.highcharts-graph');
            out.push('series ' + s.name + ' points=' + s.getColumn('x').length +
                     ' drawn=' + (path && path.getAttribute('d') && path.getAttribute('d').length > 10 ? 'yes' : 'no'));
        });
        out.push('subtitle ' + chart.subtitle.textStr);
        w.document.querySelectorAll('.kelvora-label').forEach(function (e) { out.push('label ' + e.textContent); });
    }
    document.getElementById('result').textContent = out.join('\n');
}
window.addEventListener('load', function () { setTimeout(report, 500); });
</script>
</body></html>
HTML

profile=$(mktemp -d -p "$work")
flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run
       --disable-background-networking --disable-component-update --disable-sync
       --user-data-dir="$profile" --virtual-time-budget=10000)
dom=$(timeout 120 "$chromium" "${flags[@]}" --dump-dom "$base/check.htm" 2>"$work/chromium.log")
result=$(printf '%s\n' "$dom" | sed -n '/<pre id="result">/,/<\/pre>/p')
echo "$result"
expected=("series Temperature (°c) points=$records drawn=yes"
          "series Battery Volts points=$records drawn=yes"
          "subtitle Chart for 3 days"
          "label (Time: 321 ms)"
          "label (RSSI: -67 dBm)")
status=0
for line in "${expected[@]}"; do
    if ! grep -qF "$line" <<<"$result"; then
        echo "missing: $line" >&2
        status=1
    fi
done
if [ -n "$shot" ]; then
    timeout 120 "$chromium" "${flags[@]}" --window-size=1100,520 --hide-scrollbars \
        --screenshot="$(realpath -m "$shot")" "$base/highchart.htm" 2>>"$work/chromium.log" ||
        status=1
fi
[ $status -eq 0 ] || { tail -20 "$work/chromium.log" >&2; }
exit $status

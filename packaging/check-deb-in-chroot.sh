#!/usr/bin/env bash
# Installs the kelvora .deb built by CPack (build/packages) into a clean Debian root with apt,
# then starts it without a window as a normal user, first without the page scripts package and
# then with it, and checks that the files land in that user's XDG folders. Run as root:
#   debootstrap --variant=minbase bookworm ROOT http://deb.debian.org/debian
#   bash packaging/check-deb-in-chroot.sh ROOT
# (ROOT needs a working /etc/resolv.conf and apt sources; /proc is mounted here when missing.)
set -euo pipefail
root=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "check-deb: $*" >&2; exit 1; }

mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
rm -f "$root"/tmp/kelvora*.deb
cp "$top"/build/packages/kelvora*.deb "$root/tmp/"
inroot() { chroot "$root" "$@"; }
inroot id ann >/dev/null 2>&1 || inroot useradd -m -s /bin/sh ann
main=$(basename "$top"/build/packages/kelvora_*_amd64.deb)
scripts=$(basename "$top"/build/packages/kelvora-page-scripts_*_all.deb)
# A root used before: start without the page scripts again.
inroot dpkg --purge kelvora-page-scripts >/dev/null 2>&1 || true
inroot apt-get install -y -qq --no-install-recommends "/tmp/$main" >/dev/null

# Starts kelvora as ann (no display), waits for its start-up lines, closes it with SIGTERM.
run_as_ann() {
    inroot rm -rf /home/ann/.config/kelvora /home/ann/.local/share/kelvora
    inroot env -i HOME=/home/ann PATH=/usr/bin:/bin KELVORA_LOCAL_IP=127.0.0.1 \
        setpriv --reuid=ann --regid=ann --init-groups sh -c '
            kelvora >/tmp/kelvora.out 2>/tmp/kelvora.err & pid=$!
            for i in $(seq 100); do grep -q "settings file" /tmp/kelvora.out 2>/dev/null && break; sleep 0.2; done
            sleep 1; kill -TERM $pid; wait $pid'
    cat "$root/tmp/kelvora.out"
}

echo "== kelvora alone"
run_as_ann || fail "kelvora did not close cleanly: $(cat "$root/tmp/kelvora.err")"
grep -q "per-user folders /home/ann/.config/kelvora" "$root/tmp/kelvora.out" ||
    fail "the start-up line does not name the per-user folders"
grep -q "kelvora-page-scripts" "$root/tmp/kelvora.out" || fail "no note on the missing page scripts"
owner=$(stat -c '%u %a' "$root/home/ann/.config/kelvora/kelvora.ini")
[ "$owner" = "$(inroot id -u ann) 600" ] || fail "settings file not ann's with mode 600: $owner"
[ -d "$root/home/ann/.local/share/kelvora/Data" ] || fail "no Data folder in XDG_DATA_HOME"
[ -f "$root/home/ann/.local/share/kelvora/Web/sample.htm" ] || fail "no sample page in the Web folder"
[ ! -e "$root/usr/bin/kelvora.ini" ] || fail "settings written next to the executable"

echo "== with kelvora-page-scripts"
inroot apt-get install -y -qq --no-install-recommends "/tmp/$scripts" >/dev/null
run_as_ann || fail "kelvora did not close cleanly: $(cat "$root/tmp/kelvora.err")"
cmp "$root/home/ann/.local/share/kelvora/Web/js/highstock.js" \
    "$root/usr/share/kelvora/js/highstock.js" || fail "page scripts not copied"
if grep -q "kelvora-page-scripts" "$root/tmp/kelvora.out"; then fail "scripts still reported missing"; fi
echo "check-deb: kelvora installs in a clean root and keeps a normal user's files in the XDG folders"

#!/usr/bin/env bash
# Installs the built tree (scripts/setup.sh builds it) into a staging folder as a distribution
# would (prefix /usr), checks the installed files, validates the desktop entry and the AppStream
# metainfo, runs the installed program, then builds the .deb packages with CPack and lists them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
for f in bin/kelvora share/applications/kelvora.desktop \
         share/metainfo/io.github.kelvora.Kelvora.metainfo.xml \
         share/icons/hicolor/scalable/apps/kelvora.svg \
         share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/kelvora.png \
         share/man/man1/kelvora.1.gz share/doc/kelvora/LICENSE share/doc/kelvora/copyright \
         lib/systemd/user/kelvora.service \
         share/kelvora/js/{highstock.js,jquery.min.js,LICENSE-highcharts.txt,LICENSE-jquery.txt}; do
    [ -s "$usr/$f" ] || fail "missing after install: /usr/$f"
done
echo "check-install: installed files present"
desktop-file-validate "$usr/share/applications/kelvora.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/io.github.kelvora.Kelvora.metainfo.xml"
grep -q '^ExecStart=kelvora --headless$' "$usr/lib/systemd/user/kelvora.service" ||
    fail "the user unit does not start kelvora --headless"
man_page=$(zcat "$usr/share/man/man1/kelvora.1.gz")
[[ $man_page == *'\-\-portable'* ]] || fail "man page lacks --portable"

# Highstock's licence is not the GPL's: the executable must not carry it.
if grep -q -a 'Highsoft' "$usr/bin/kelvora"; then fail "the executable carries Highstock"; fi

version=$(sed -n 's/^project(Kelvora VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
"$usr/bin/kelvora" --version | tee "$work/version"
grep -qx "Kelvora $version" "$work/version" || fail "--version does not say Kelvora $version"
help=$("$usr/bin/kelvora" --help)
[[ $help == *--headless* && $help == *--portable* ]] || fail "--help lacks --headless or --portable"

# The installed program starts without a window and copies the page scripts from
# share/kelvora/js into the chosen folder's Web/js.
home=$work/home
KELVORA_LOCAL_IP=127.0.0.1 QT_QPA_PLATFORM= KELVORA_PAGE_SCRIPTS= \
    "$usr/bin/kelvora" --headless --portable "$home" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
    [ -s "$work/out" ] && break
    sleep 0.2
done
kill -TERM "$pid"
wait "$pid" || fail "kelvora --headless did not close cleanly on SIGTERM: $(cat "$work/err")"
head -n1 "$work/out"
grep -q "chosen folder $home" "$work/out" || fail "the start-up line does not name $home"
cmp -s "$home/Web/js/highstock.js" "$usr/share/kelvora/js/highstock.js" ||
    fail "the page scripts were not copied from /usr/share/kelvora/js"
[ -f "$home/kelvora.ini" ] || fail "no settings file in $home"
echo "check-install: the installed program runs"

# The packages.
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
for deb in "$build"/packages/*.deb; do
    echo "== $(basename "$deb")"
    dpkg-deb -f "$deb" Package Version Architecture Depends Suggests
    dpkg-deb -c "$deb" | awk '{print "   " $6}'
done
main=$(ls "$build"/packages/kelvora_*.deb)
scripts=$(ls "$build"/packages/kelvora-page-scripts_*.deb)
[[ $(dpkg-deb -f "$main" Depends) == *libqt6core6* ]] || fail "kelvora's dependencies were not computed"
[[ $(dpkg-deb -c "$main") != *highstock* ]] || fail "the kelvora package carries Highstock"
[[ $(dpkg-deb -c "$scripts") == *./usr/share/kelvora/js/highstock.js* ]] ||
    fail "kelvora-page-scripts lacks highstock.js"
echo "check-install: packages built in $build/packages"

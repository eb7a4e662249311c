#!/usr/bin/env bash
# Builds the Debian package from the default build with CPack (build/package/*.deb). With
# --check it then checks it: the desktop files validate, lintian finds no error, the package
# holds what an install should hold, its udev rule grants exactly what it should, and the program
# unpacked from it starts offscreen, finds its data and exits cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[ "${1:-}" = "--check" ] && check=true

cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/package/korvan-k7_*.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
$check || exit 0

fail() { echo "package check: $*" >&2; exit 1; }

desktop-file-validate packaging/linux/com.korvan.k7.desktop || fail "desktop entry does not validate"
appstreamcli validate --no-net --explain packaging/linux/com.korvan.k7.metainfo.xml >/dev/null ||
    fail "metainfo does not validate: $(appstreamcli validate --no-net packaging/linux/com.korvan.k7.metainfo.xml)"
lintian_out=$(lintian --fail-on error "$deb" 2>&1) ||
    fail "lintian: $lintian_out"

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for expected in /usr/bin/korvan-k7 /usr/bin/korvan-devsim /usr/bin/korvan-hidinfo \
    /usr/bin/korvanctl /usr/share/man/man1/korvanctl.1.gz \
    /usr/share/bash-completion/completions/korvanctl \
    /usr/share/korvan-k7/skin/res.xml /usr/share/korvan-k7/skin/common/app_icon.png \
    /usr/share/korvan-k7/DefaultData/ /usr/share/korvan-k7/Font/ \
    /usr/lib/korvan-k7/SDK/libkorvan-audiochip.so \
    /usr/share/applications/com.korvan.k7.desktop /usr/share/metainfo/com.korvan.k7.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/com.korvan.k7.svg \
    /usr/share/icons/hicolor/48x48/apps/com.korvan.k7.png \
    /usr/share/icons/hicolor/256x256/apps/com.korvan.k7.png \
    /usr/lib/udev/rules.d/70-korvan-k7.rules /usr/share/doc/korvan-k7/copyright; do
    grep -qxF "$expected" <<<"$files" || fail "missing $expected"
done
! grep -E '\.(cmake|svg\.in)$|/CMakeLists\.txt$|/rules/' <<<"$files" || fail "build files in the package"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

# The rule: hidraw only, every interface the program opens and nothing wider.
rule="$work/root/usr/lib/udev/rules.d/70-korvan-k7.rules"
grep -q 'SUBSYSTEM!="hidraw", GOTO=' "$rule" || fail "rule is not limited to hidraw"
! grep -Eq 'MODE=|GROUP=|OWNER=|SUBSYSTEM=="input"' "$rule" || fail "rule sets modes or touches input"
grants=$(grep -o 'ENV{ID_VENDOR_ID}=="[0-9a-f]*", ENV{ID_MODEL_ID}=="[0-9a-f]*", ENV{ID_USB_INTERFACE_NUM}=="[0-9a-f]*", TAG+="uaccess"' "$rule" |
    sed -E 's/.*"([0-9a-f]+)".*"([0-9a-f]+)".*"([0-9a-f]+)".*/\1:\2:\3/' | sort | tr '\n' ' ')
[ "$grants" = "0c76:1630:03 320f:1004:01 320f:221d:01 320f:5055:01 320f:5088:01 320f:50ef:01 " ] ||
    fail "rule grants '$grants'"
[ "$(grep -c 'TAG+="uaccess"' "$rule")" -eq 6 ] || fail "a grant without its product"

# The unpacked program: options without a display, then a start and a clean end offscreen.
bin="$work/root/usr/bin/korvan-k7"
"$bin" --version | grep -q '^korvan-k7 ' || fail "--version"
"$bin" --help | grep -q -- '--minimized' || fail "--help"
mkdir -p "$work/home" "$work/run"
touch "$work/started"
chmod 700 "$work/run"
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" KORVAN_DEBUG=1 QT_QPA_PLATFORM=offscreen \
    "$bin" --minimized 2>"$work/log" &
pid=$!
for _ in $(seq 100); do
    grep -q 'app: listening' "$work/log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
grep -q 'app: listening' "$work/log" || { cat "$work/log" >&2; fail "program did not come up"; }
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || { tail -n 20 "$work/log" >&2; fail "program exited with $rc"; }
! grep -q 'did not load\|not created' "$work/log" || fail "program did not find its data"
written=$(find "$work/root" -newer "$work/started" | head -n 5)
[ -z "$written" ] || fail "program wrote into its install: $written"
echo "package check: ok"

#!/usr/bin/env bash
# Checks what a user installs: the installed tree's desktop entry and AppStream
# description validate, the Debian package installs into a scratch root and
# is removed from it without a trace, its dependencies can be met here, and its
# program starts under Xvfb as a normal user on a new home, showing a window of
# the desktop entry's class that carries the program's icon.
# Usage: scripts/check-install.sh [build folder]   (run as root, after the build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-${BUILD_DIR:-build}}")
work=$(mktemp -d /tmp/pomu-install-check.XXXXXX)
chmod 755 "$work"
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

app_id=jp.kirafu.pomuzenit

# The installed tree.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
stage="$work/stage/usr"
for f in bin/pomuzenit libexec/pomuzenit/pomu-ver1table share/pomuzenit/NewPomuZenit.pbk \
         share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app_id.svg \
         share/icons/hicolor/16x16/apps/$app_id.png share/icons/hicolor/256x256/apps/$app_id.png; do
  [ -f "$stage/$f" ] || fail "not installed: /usr/$f"
done
desktop-file-validate "$stage/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$stage/share/metainfo/$app_id.metainfo.xml"
wmclass=$(sed -n 's/^StartupWMClass=//p' "$stage/share/applications/$app_id.desktop")
icon=$(sed -n 's/^Icon=//p' "$stage/share/applications/$app_id.desktop")
[ "$icon" = "$app_id" ] || fail "the desktop entry names the icon '$icon'"

# The package.
rm -f "$build"/pomuzenit_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pomuzenit_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
apt-get satisfy -s "$depends" >/dev/null || fail "the package's dependencies cannot be met: $depends"

# Into a scratch root with an empty package database, and out again.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root holds no libraries: their presence was checked above, and the
# program run from it below uses this machine's.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log" >&2; fail "dpkg could not install the package"; }
dpkg --root="$root" -s pomuzenit | grep -q '^Status: install ok installed' || fail "the package did not install"
[ -x "$root/usr/bin/pomuzenit" ] || fail "the installed program is missing"
# The first-version conversion runs its reader from beside the program's folder.
[ -x "$root/usr/bin/../libexec/pomuzenit/pomu-ver1table" ] || fail "the installed first-version reader is missing"

# Started by a normal user on a new home, from the installed place.
id pomutester >/dev/null 2>&1 || useradd --create-home --shell /bin/bash pomutester
home=$(mktemp -d "$work/home.XXXXXX")
chown pomutester: "$home"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1500x950x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
runuser -u pomutester -- env -i HOME="$home" DISPLAY="$display" PATH=/usr/bin:/bin \
  LANG=C.UTF-8 "$root/usr/bin/pomuzenit" >"$work/app.log" 2>&1 &
app_pid=$!
win=
for _ in $(seq 200); do
  win=$(DISPLAY=$display xdotool search --onlyvisible --class "^$wmclass\$" 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the program ended before showing a window"; }
  sleep 0.1
done
[ -n "$win" ] || { cat "$work/app.log" >&2; fail "no window of class $wmclass appeared"; }
DISPLAY=$display xprop -id "$win" WM_CLASS | grep -q "\"pomuzenit\", \"$wmclass\"" \
  || fail "the window's class is not the desktop entry's: $(DISPLAY=$display xprop -id "$win" WM_CLASS)"
# The icon's sizes, as xprop lists them: 16, 24 and 32 are drawn apart.
# The window may be mapped a moment before its properties are all set.
icons=
for _ in $(seq 50); do
  icons=$(DISPLAY=$display xprop -id "$win" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' || true)
  [ -n "$icons" ] && break
  sleep 0.1
done
for size in 16 32 128; do
  grep -q "Icon ($size x $size)" <<<"$icons" || fail "the window carries no icon of $size x $size (it has: ${icons:-none})"
done
[ "$(stat -c %U "$home/.config/Kirafu" 2>/dev/null || echo pomutester)" = pomutester ] \
  || fail "the program wrote its settings as another user"
if [ -n "${POMU_INSTALL_SCREENSHOT:-}" ]; then
  DISPLAY=$display import -window root "$POMU_INSTALL_SCREENSHOT"
fi
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
app_pid=

dpkg --root="$root" --force-script-chrootless --purge pomuzenit >/dev/null
left=$( (find "$root/usr" -type f 2>/dev/null || true) | head -n5)
[ -z "$left" ] || fail "files left after the package was removed: $left"
echo "check-install: the installed tree, the package and its program are sound"

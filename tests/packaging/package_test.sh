#!/usr/bin/env bash
# The release artefacts as a Windows user meets them, under Wine in a fresh
# prefix: scripts/package twice from separate build trees (the same bytes,
# no build paths); the zip unpacked and run; the installer run silently
# (an "older" one first, then this version over it), its files, shortcuts
# and uninstall entry checked, the installed program started; the silent
# uninstall, which must keep the user's sites and Zavirev.ini; an
# installation for all users; a picture of the installer's first page.
#
#   package_test.sh PROBE.exe WORKDIR SCREENSHOTDIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
probe=$1 work=$2 shots=$3
version=$(head -n 1 "$root/VERSION")
name=zavirev-$version

step() { printf '\n-- %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*"; exit 1; }
check() {  # description, command...
  local what=$1; shift
  if "$@"; then printf 'ok   %s\n' "$what"; else fail "$what"; fi
}

rm -rf "$work/dist" "$work/dist-again" "$work/dist-old" "$work/unzipped" "$work/prefix" "$work/home"
mkdir -p "$work/home" "$shots"
rm -f "$shots"/*.png "$shots"/*.bmp

step "packaging twice, from two build trees"
export ZV_JOBS=${ZV_JOBS:-2}
ZV_RELEASE_DIR=$root/build/release ZV_DIST_DIR=$work/dist "$root/scripts/package"
ZV_RELEASE_DIR=$work/release-again ZV_DIST_DIR=$work/dist-again "$root/scripts/package" >/dev/null
zip=$work/dist/$name-win32.zip
setup=$work/dist/$name-setup.exe
check "the zip is the same bytes from both trees" cmp "$zip" "$work/dist-again/$name-win32.zip"
check "the installer is the same bytes from both trees" cmp "$setup" "$work/dist-again/$name-setup.exe"
for f in zavirev.exe Dunzip32.dll; do
  bin=$root/build/release/stage/$name/$f
  check "$f holds no build path" bash -c "! grep -a -q -e '$root' -e '$work' '$bin'"
  check "$f is stripped" bash -c "! i686-w64-mingw32-objdump -h '$bin' | grep -q -e '\.debug' -e '\.stab'"
done

check "the installer asks for no administrator rights" \
  grep -a -q 'requestedExecutionLevel level="asInvoker"' "$setup"

step "the zip"
unzip -q "$zip" -d "$work/unzipped"
expected=(zavirev.exe Dunzip32.dll README.txt LICENSE.txt)
[ -f "$root/docs/help/index.html" ] && expected+=(help/index.html)
for f in "${expected[@]}"; do
  check "zip holds $name/$f" test -f "$work/unzipped/$name/$f"
done
check "every entry of the zip has the same time" \
  bash -c "[ \$(python3 -c 'import sys,zipfile; print(len({i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()}))' '$zip') = 1 ]"
check "the read-me names the version" grep -q "Zavirev $version" "$work/unzipped/$name/README.txt"
if [ -f "$root/docs/help/index.html" ]; then
  check "the help book names the version" grep -q "Zavirev $version" "$work/unzipped/$name/help/index.html"
fi
check "the texts have Windows line ends" grep -q $'\r$' "$work/unzipped/$name/LICENSE.txt"

step "a fresh Wine prefix"
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
# No Linux menu entries or desktop files for the shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT
# A display of its own: the installer's and the program's windows stay off
# the one the GUI tests share.
unset DISPLAY
for _ in $(seq 20); do
    n=$((141 + RANDOM % 59))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; break; }
    kill "$xvfb_pid" 2>/dev/null; xvfb_pid=
done
[ -n "${DISPLAY:-}" ] || fail "could not start Xvfb"
"$root/scripts/wine-prefix" "$WINEPREFIX"
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unixpath() { winepath -u "$1" 2>/dev/null; }
lower() { tr '[:upper:]' '[:lower:]'; }
regvalue() {  # key value: the data of a registry value, or nothing
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
start_probe() {  # shot, exe, args...: the program shows a window
  local shot=$1; shift
  local out
  out=$(ZV_SCREENSHOT_DIR=$shots wine "$probe" start 30 "$shot" "$@" 2>/dev/null | tr -d '\r')
  printf '%s\n' "$out"
  # What the probe saw, for a check that fails on it.
  printf '%s\n' "$out" | sed 's/^/     probe: /' >&2
  grep -q '^window ' <<<"$out"
}
link_target() { wine "$probe" link "$1" 2>/dev/null | tr -d '\r' | sed -n 's/^target //p'; }

step "the program from the unpacked zip"
# Started plainly, the sites window.
opens_sites() { start_probe "$@" | grep -q '^window SitesWindow|Zavirev$'; }
check "zavirev.exe from the zip opens the sites window" \
  opens_sites zip_start "$(winepath -w "$work/unzipped/$name/zavirev.exe")"
# Started into a session (a closed port: no server needed), the Telnet window.
opens_telnet() { start_probe "$@" | grep -q '^window TelnetWindow|Telnet 127.0.0.1'; }
check "zavirev.exe from the zip opens a Telnet window" \
  opens_telnet zip_telnet "$(winepath -w "$work/unzipped/$name/zavirev.exe")" 127.0.0.1 9
wineserver -w

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zavirev'
site_key='HKCU\Software\Veded\Zavirev\Sites\kept site'
instdir=$(winvar LOCALAPPDATA)\\Programs\\Zavirev
instdir_unix=$(unixpath "$instdir")
menu=$(unixpath "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Zavirev")
desktop=$(unixpath "$(winvar USERPROFILE)\\Desktop")
windir=$(unixpath "$(winvar WINDIR)")

step "an older version, installed silently for this user"
ZV_PACKAGE_VERSION=0.0.1 ZV_RELEASE_DIR=$root/build/release ZV_DIST_DIR=$work/dist-old \
  "$root/scripts/package" >/dev/null
wine "$work/dist-old/zavirev-0.0.1-setup.exe" /S
wineserver -w
check "the older version is in the user's programs folder" test -f "$instdir_unix/zavirev.exe"
check "its uninstall entry says 0.0.1" test "$(regvalue "$uninstall_key" DisplayVersion)" = 0.0.1
# What the user made meanwhile: a site, UnixBar buttons, a file of their own.
wine reg add "$site_key" /v Host /d 127.0.0.1 /f >/dev/null 2>&1
printf '[UnixBar]\r\nCount=0\r\n' >"$windir/Zavirev.ini"
printf '[UnixBar]\r\nCount=0\r\n' >"$instdir_unix/Zavirev.ini"

step "this version over it, silently, with a desktop shortcut"
wine "$setup" /S /DESKTOP
wineserver -w
for f in "${expected[@]}" uninstall.exe; do
  check "installed $f" test -f "$instdir_unix/$f"
done
file_version() { wine "$probe" version "$1" 2>/dev/null | tr -d '\r' | sed -n 's/^version //p'; }
check "the installer carries version $version" test "$(file_version "$(winepath -w "$setup")")" = "$version"
check "the installed DLL carries version $version" test "$(file_version "$instdir\\Dunzip32.dll")" = "$version"
check "the installed program is the one of the zip" cmp "$instdir_unix/zavirev.exe" "$work/unzipped/$name/zavirev.exe"
check "the installed program carries version $version" test "$(file_version "$instdir\\zavirev.exe")" = "$version"
check "the uninstall entry says $version" test "$(regvalue "$uninstall_key" DisplayVersion)" = "$version"
check "the uninstall entry names the publisher" test "$(regvalue "$uninstall_key" Publisher)" = "Zavirev developers"
check "the uninstall entry names the folder" \
  test "$(regvalue "$uninstall_key" InstallLocation | lower)" = "$(printf '%s' "$instdir" | lower)"
check "the uninstall entry names the uninstaller" \
  test "$(regvalue "$uninstall_key" UninstallString | lower)" = "$(printf '"%s\\uninstall.exe"' "$instdir" | lower)"
size=$(regvalue "$uninstall_key" EstimatedSize)
check "the uninstall entry has a size ($size)" test "$((size))" -gt 0
check "no entry for all users" bash -c "! wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zavirev' >/dev/null 2>&1"
check "the saved site survived the upgrade" test "$(regvalue "$site_key" Host)" = 127.0.0.1
for link in "$menu/Zavirev.lnk" "$desktop/Zavirev.lnk"; do
  target=$(link_target "$(winepath -w "$link")")
  check "$(basename "$(dirname "$link")")/Zavirev.lnk points at the program ($target)" \
    test "$(printf '%s' "$target" | lower)" = "$(printf '%s\\zavirev.exe' "$instdir" | lower)"
done
if [ -f "$root/docs/help/index.html" ]; then
  target=$(link_target "$(winepath -w "$menu/Zavirev Help.lnk")")
  check "the help shortcut points at the help book ($target)" \
    test "$(printf '%s' "$target" | lower)" = "$(printf '%s\\help\\index.html' "$instdir" | lower)"
fi
check "the installed program opens the sites window" opens_sites installed_start "$instdir\\zavirev.exe"
wineserver -w

step "installing while the program runs"
ZV_PROBE_HOLD=60 wine "$probe" start 30 - "$instdir\\zavirev.exe" 127.0.0.1 9 >"$work/hold.out" 2>/dev/null &
hold=$!
for _ in $(seq 150); do grep -q '^window' "$work/hold.out" && break; sleep 0.2; done
check "the installed program runs" grep -q '^window TelnetWindow' "$work/hold.out"
before=$(stat -c %Y "$instdir_unix/uninstall.exe")
if wine "$setup" /S; then status=0; else status=$?; fi
check "the silent installer gives up while the program runs (exit $status)" test "$status" -ne 0
check "and writes nothing" test "$(stat -c %Y "$instdir_unix/uninstall.exe")" = "$before"
wine taskkill /f /im zavirev.exe >/dev/null 2>&1 || true
wait "$hold" || true
wineserver -w

step "the uninstaller asks first"
# _?= keeps it in its folder instead of running on from a copy, so the
# probe sees its window; closing the window answers no.
out=$(ZV_SCREENSHOT_DIR=$shots wine "$probe" start 30 uninstaller_confirm "$instdir\\uninstall.exe" "_?=$instdir" \
  2>/dev/null | tr -d '\r')
printf '%s\n' "$out"
check "the uninstaller shows its confirmation page" grep -q "^window .*|Zavirev $version Uninstall" <<<"$out"
wineserver -w
check "and removes nothing until told" test -f "$instdir_unix/uninstall.exe" -a -f "$instdir_unix/Dunzip32.dll"

step "the silent uninstall"
wine "$instdir\\uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for every process.
wineserver -w
for f in "${expected[@]}" uninstall.exe; do
  check "removed $f" test ! -e "$instdir_unix/$f"
done
check "the help folder is gone" test ! -e "$instdir_unix/help"
check "the Start-menu folder is gone" test ! -e "$menu"
check "the desktop shortcut is gone" test ! -e "$desktop/Zavirev.lnk"
check "the uninstall entry is gone" bash -c "! wine reg query '$uninstall_key' >/dev/null 2>&1"
check "the saved site is kept" test "$(regvalue "$site_key" Host)" = 127.0.0.1
check "Zavirev.ini in the Windows folder is kept" test -f "$windir/Zavirev.ini"
check "Zavirev.ini in the program's folder is kept" test -f "$instdir_unix/Zavirev.ini"

step "an installation for all users"
wine "$setup" /S /ALLUSERS
wineserver -w
all_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zavirev'
all_dir=$(regvalue "$all_key" InstallLocation)
check "the all-users entry says $version" test "$(regvalue "$all_key" DisplayVersion)" = "$version"
check "installed under Program Files ($all_dir)" \
  test "$(printf '%s' "$all_dir" | lower)" = "$(printf '%s\\zavirev' "$(winvar 'ProgramFiles(x86)')" | lower)"
check "the program is there" test -f "$(unixpath "$all_dir")/zavirev.exe"
all_menu=$(unixpath "$(winvar ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Zavirev")
check "the shortcut is in the common Start menu" test -f "$all_menu/Zavirev.lnk"
wine "$all_dir\\uninstall.exe" /S
wineserver -w
check "the all-users uninstall removes the program" test ! -e "$(unixpath "$all_dir")"
check "and the common Start-menu folder" test ! -e "$all_menu"
check "and the all-users entry" bash -c "! wine reg query '$all_key' >/dev/null 2>&1"

step "the installer through its pages (installer_welcome.png, then _2 to _6)"
# Next on each page, Install on the fifth: an installation with the
# defaults, as a user clicking through makes it.
rm -f "$shots/installer_welcome.png"
ZV_PROBE_PAGES=6 ZV_SCREENSHOT_DIR=$shots wine explorer /desktop=zvsetup,640x480 "$probe" start 30 installer_welcome "$(winepath -w "$setup")" \
  >/dev/null 2>&1 || true
wineserver -k >/dev/null 2>&1 || true
for bmp in "$shots"/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" -alpha off "${bmp%.bmp}.png" && rm -f "$bmp"
done
check "installer_welcome.png was saved" test -s "$shots/installer_welcome.png"
geometry=$(identify -format '%w %h %k' "$shots/installer_welcome.png")
read -r w h colours <<<"$geometry"
check "the picture is a whole page (${w}x$h, $colours colours)" test "$w" -ge 400 -a "$h" -ge 300 -a "$colours" -gt 16
check "clicking through installed this version" test "$(regvalue "$uninstall_key" DisplayVersion)" = "$version"
check "into the user's programs folder" test -f "$instdir_unix/zavirev.exe"
check "with the Start-menu shortcut" test -f "$menu/Zavirev.lnk"
check "and no desktop shortcut" test ! -e "$desktop/Zavirev.lnk"
wine "$instdir\\uninstall.exe" /S
wineserver -w
check "and its uninstaller removes it" test ! -e "$instdir_unix/zavirev.exe"

echo
echo "all package checks passed"

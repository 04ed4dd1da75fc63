#!/usr/bin/env bash
# The Windows packages under Wine: the zip holds what it should, and the
# installer, run silently, puts the files, the Start menu entry and the keys
# in place for one user, upgrades an older version in place, lets a double
# click on a .cg open the viewer, and its uninstaller, run while that viewer
# still runs, takes everything away again once the viewer has ended, leaving
# the keys that were there before as they were.
#
#   installer_test.sh INSTALLER ZIP NSIS_SCRIPT STAGE MAKENSIS
#
# VAVAVA_OTHER_INSTALLER, where set, names the other architecture's
# installer, which is installed first and replaced.
#
# Runs in the Wine prefix of WINEPREFIX (scripts/windows gives each
# architecture its own), or in one of its own when none is given, and on an
# X server of its own.
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: $0 INSTALLER ZIP NSIS_SCRIPT STAGE MAKENSIS" >&2
  exit 2
fi
installer=$1 zip=$2 script=$3 stage=$4 makensis=$5
version=$(basename "$installer" | sed -E 's/^vavava-(.*)-win(32|64)-setup\.exe$/\1/')

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-test-XXXXXX")
xvfb_pid=
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    # A viewer or an uninstaller left waiting would keep the prefix busy.
    wineserver -k 2>/dev/null || true
  fi
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "installer_test: $*" >&2
  exit 1
}

export WINEDLLOVERRIDES=winemenubuilder.exe=d WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  export HOME=$work/home WINEPREFIX=$work/prefix
  case $installer in
    *-win32-setup.exe) export WINEARCH=win32 ;;
    *) export WINEARCH=win64 ;;
  esac
  mkdir -p "$HOME"
  wineboot -i >/dev/null 2>&1 || true
fi
# What ran in the prefix before ran without this test's display.
wineserver -w

# The zip: the three files, the program as the installer has it.
listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[ "$listing" = "LICENSE.txt README.txt vavava.exe " ] || fail "$zip holds $listing"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
cmp -s "$work/unzipped/vavava.exe" "$stage/vavava.exe" || fail "the zip's vavava.exe is not the built one"

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# reg_value KEY NAME: the value's data, or "<none>" where the key or the
# value is missing. An empty NAME is the key's default value.
reg_value() {
  local out
  if [ -z "$2" ]; then
    out=$(wine reg query "$1" /ve 2>/dev/null) || { echo "<none>"; return; }
  else
    out=$(wine reg query "$1" /v "$2" 2>/dev/null) || { echo "<none>"; return; }
  fi
  printf '%s\n' "$out" | tr -d '\r' | sed -nE 's/^    .*    REG_[A-Z_]+    ?(.*)$/\1/p' | head -1
}
reg_exists() { wine reg query "$1" >/dev/null 2>&1; }

classes='HKCU\Software\Classes'
uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\vavaVA'
progid=vavaVA.Picture
# What the user has: the .cl type owned by another program, whose default
# the installer must never take over.
wine reg add "$classes\\.cl" /ve /d OtherEditor.Source /f >/dev/null
wine reg add "$classes\\.cl\\OpenWithProgids" /v OtherEditor.Source /d "" /f >/dev/null

users=$WINEPREFIX/drive_c/users
# snapshot NAME: the user's files (but Temp) and the keys the installer touches.
snapshot() {
  (cd "$users" && find . -path "./*/Temp" -prune -o -print | LC_ALL=C sort) >"$work/$1.files"
  local key
  for key in "$classes\\.cg" "$classes\\.cl" "$classes\\$progid" "$uninstall" \
    'HKLM\Software\Classes\.cg' "HKLM\\Software\\Classes\\$progid"; do
    echo "[$key]"
    wine reg query "$key" /s 2>/dev/null | tr -d '\r' || true
  done >"$work/$1.keys"
}
snapshot before
temp_dir=$(cd "$users" && find . -maxdepth 3 -path "./*/Temp" | head -1)
(cd "$users/$temp_dir" && find . | LC_ALL=C sort) >"$work/before.temp"

# The other architecture's installer first, where one is given
# (VAVAVA_OTHER_INSTALLER): this one must then take over its folder and entry.
other_folder=
if [ -n "${VAVAVA_OTHER_INSTALLER:-}" ]; then
  timeout 60 wine "$VAVAVA_OTHER_INSTALLER" /S || fail "$(basename "$VAVAVA_OTHER_INSTALLER") failed"
  other_folder=$(reg_value "$uninstall" InstallLocation)
fi
# An older version, with a program of its own, to upgrade from.
mkdir "$work/old"
cp "$stage/README.txt" "$stage/LICENSE.txt" "$work/old/"
echo "an older vavava.exe" >"$work/old/vavava.exe"
"$makensis" -V1 -DVERSION=0.9.0.0 -DSTAGE="$work/old" -DOUTFILE="$work/old-setup.exe" "$script"
timeout 60 wine "$work/old-setup.exe" /S || fail "the older installer failed"
[ "$(reg_value "$uninstall" DisplayVersion)" = 0.9.0.0 ] || fail "the older version is not listed"
timeout 60 wine "$installer" /S || fail "the installer failed"

folder_win=$(reg_value "$uninstall" InstallLocation)
folder=$(winepath -u "$folder_win")
[ -z "$other_folder" ] || [ "$other_folder" = "$folder_win" ] ||
  fail "the other architecture's installer used $other_folder, this one $folder_win"
case $folder_win in
  *'\AppData\Local\Programs\vavaVA') ;;
  *) fail "installed into $folder_win" ;;
esac
for file in vavava.exe README.txt LICENSE.txt; do
  cmp -s "$folder/$file" "$stage/$file" || fail "$file is not the new version's"
done
[ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe"
(cd "$users" && find . -path '*/Start Menu/Programs/vavaVA.lnk' | grep -q .) || fail "no Start menu entry"

exe="$folder_win\\vavava.exe"
# Each line: key, value name (empty for the default), the data it must hold.
while IFS='|' read -r key name expected; do
  actual=$(reg_value "$key" "$name")
  [ "$actual" = "$expected" ] || fail "$key ${name:-(default)} is '$actual', not '$expected'"
done <<EOF
$classes\\$progid||vavaVA picture
$classes\\$progid\\DefaultIcon||$exe,0
$classes\\$progid\\shell\\open\\command||"$exe" "%1"
$classes\\.cg||$progid
$classes\\.cg\\OpenWithProgids|$progid|
$classes\\.cl||OtherEditor.Source
$classes\\.cl\\OpenWithProgids|$progid|
$classes\\.cl\\OpenWithProgids|OtherEditor.Source|
$uninstall|DisplayName|vavaVA
$uninstall|DisplayVersion|$version
$uninstall|Publisher|vavaVA developers
$uninstall|DisplayIcon|$exe,0
$uninstall|UninstallString|"$folder_win\\uninstall.exe"
$uninstall|QuietUninstallString|"$folder_win\\uninstall.exe" /S
$uninstall|NoModify|0x1
$uninstall|NoRepair|0x1
EOF
size=$(reg_value "$uninstall" EstimatedSize)
[ $((size)) -gt 0 ] || fail "EstimatedSize is $size"

# A double click on a .cg. Windows shows HKLM's and HKCU's classes merged,
# which Wine does not yet: the prefix gets the user's keys there too.
wine reg copy "$classes\\.cg" 'HKLM\Software\Classes\.cg' /s /f >/dev/null
wine reg copy "$classes\\$progid" "HKLM\\Software\\Classes\\$progid" /s /f >/dev/null
mkdir "$work/pictures"
head -c 14080 /dev/urandom >"$work/pictures/pair.cg"
head -c 512 /dev/urandom >"$work/pictures/pair.cl"
timeout 30 wine start /unix "$work/pictures/pair.cg" || fail "wine start failed"
expected_caption="vavaVA - $(winepath -w "$work/pictures/pair.cg")"
window=
for _ in $(seq 120); do
  window=$(xdotool search --name '^vavaVA' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.25
done
[ -n "$window" ] || fail "no viewer window after opening a .cg"
# The window is there, captioned "vavaVA", a moment before the pair is loaded.
for _ in $(seq 120); do
  caption=$(xdotool getwindowname "$window")
  [ "$caption" = "$expected_caption" ] && break
  sleep 0.25
done
[ "$caption" = "$expected_caption" ] || fail "the viewer's caption is '$caption', not '$expected_caption'"
wine reg delete 'HKLM\Software\Classes\.cg' /f >/dev/null
wine reg delete "HKLM\\Software\\Classes\\$progid" /f >/dev/null

# An upgrade while the viewer runs would leave the old program beside new
# files: the installer refuses, silently with status 2.
status=0
timeout 60 wine "$installer" /S || status=$?
[ "$status" -eq 2 ] || fail "installing over a running viewer ended with $status, not 2"

# Uninstalling while the viewer runs: everything but the program and the
# entry that lets the uninstall be finished goes at once ...
timeout 60 wine "$folder/uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 40); do [ -e "$folder/README.txt" ] || break; sleep 0.25; done
[ ! -e "$folder/README.txt" ] || fail "README.txt stayed while the viewer runs"
reg_exists "$classes\\$progid" && fail "the ProgID stayed while the viewer runs"
[ -e "$folder/vavava.exe" ] || fail "the running program's file went"
# ... and the rest once it has ended.
xdotool key --window "$window" ctrl+q
timeout 60 wineserver -w || fail "the uninstaller did not finish after the viewer ended"

snapshot after
diff -u "$work/before.files" "$work/after.files" >&2 || fail "files differ after uninstalling"
diff -u "$work/before.keys" "$work/after.keys" >&2 || fail "keys differ after uninstalling"
# NSIS's uninstaller runs from a copy in Temp, which cannot delete itself; a
# user's process cannot leave that to the next start of Windows either.
(cd "$users/$temp_dir" && find . | LC_ALL=C sort) >"$work/after.temp"
left=$(comm -13 "$work/before.temp" "$work/after.temp" | grep -v -E '^\./~nsu[0-9A-Za-z]*\.tmp(/Un\.exe)?$' || true)
[ -z "$left" ] || fail "left in Temp: $left"

wine reg delete "$classes\\.cl" /f >/dev/null
echo "installer_test: $(basename "$installer"): installed, upgraded, opened a .cg, uninstalled"

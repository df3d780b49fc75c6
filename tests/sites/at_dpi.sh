#!/usr/bin/env bash
# Runs a Windows test program of the build as on a screen of DPI pixels per
# inch: Wine's LogPixels of the test prefix's user is set for the run (each
# program reads it when it starts) and put back afterwards.
#
#   at_dpi.sh DPI WINE-RUN PROGRAM [ARGS...]
set -euo pipefail
dpi=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX=${ZV_WINEPREFIX:-$here/build/win32/wineprefix}
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml=;winemenubuilder.exe=d"}
"$here/scripts/wine-prefix" "$WINEPREFIX"
key='HKCU\Control Panel\Desktop'
old=$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" {print $3}' || true)
restore() {
  if [ -n "$old" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((old))" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true
  fi
}
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$@"

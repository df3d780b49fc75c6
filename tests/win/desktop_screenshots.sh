#!/usr/bin/env bash
# Runs the screenshot tests of a GUI test program inside a Wine virtual
# desktop, where windows get the frames a window manager would give them,
# and checks that every picture was written. Wine's explorer does not pass
# the program's exit status on, so the pictures are the result.
#   desktop_screenshots.sh PROGRAM OUTDIR NAME...
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1 out=$2
shift 2
mkdir -p "$out"
for name in "$@"; do rm -f "$out/$name.png"; done
ZV_SCREENSHOT_DIR=$out "$here/../../scripts/wine-run" explorer /desktop=zvshots,1024x768 "$program" \
  --gtest_filter='*Screenshot*' >/dev/null 2>&1 || true
status=0
for name in "$@"; do
  file="$out/$name.png"
  if [ "$(head -c 8 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; then
    echo "saved $file"
  else
    echo "missing $file"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Runs the screenshot tests of a GUI test program inside a Wine virtual
# desktop, where windows get the frames a window manager would give them.
# Wine's explorer does not pass the program's exit status on, so the test
# program's result file tells whether its tests passed (they check each
# picture's size and colours themselves), and every picture is checked
# again here.
#   desktop_screenshots.sh PROGRAM OUTDIR NAME...
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1 out=$2
shift 2
mkdir -p "$out"
for name in "$@"; do rm -f "$out/$name.png"; done
result=$out/result.xml
rm -f "$result"
ZV_SCREENSHOT_DIR=$out "$here/../../scripts/wine-run" explorer /desktop=zvshots,1024x768 "$program" \
  --gtest_filter='*Screenshot*' "--gtest_output=xml:Z:$result" >"$out/run.log" 2>&1
status=0
if [ ! -f "$result" ]; then
  echo "the test program left no result (see $out/run.log)"
  status=1
elif ! grep -qE '<testsuites tests="[1-9][0-9]*" failures="0" disabled="[0-9]+" errors="0"' "$result"; then
  echo "the screenshot tests failed:"
  grep -E '<testsuites |<failure' "$result" | head -20
  status=1
fi
pictures=()
for name in "$@"; do pictures+=("$out/$name.png"); done
python3 "$here/../support/check_png.py" --min 100 "${pictures[@]}" || status=1
exit $status

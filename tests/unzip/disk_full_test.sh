#!/usr/bin/env bash
# A full disk: unpacks into a 64 KB tmpfs in a private mount namespace and
# expects result 50 with no half-written file left behind. Needs root (CI
# runs as root); without the rights to mount it is skipped (exit 77).
#   disk_full_test.sh UNZIPCMD ARCHIVE
set -u
unzipcmd=$1 archive=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unshare -m true 2>/dev/null || exit 77
unshare -m bash -c '
  mount -t tmpfs -o size=64k tmpfs "$0" 2>/dev/null || exit 77
  out=$("$1" "$2" "$0/out" | tail -1)
  [ "$out" = "result 50" ] || { echo "expected result 50, got: $out"; exit 1; }
  # The file that did not fit is gone; what was written before is whole.
  [ ! -e "$0/out/sub/deep/seq.txt" ] || { echo "partial file left"; exit 1; }
  [ "$(cat "$0/out/readme.txt" | wc -c)" = 66 ] || { echo "readme.txt damaged"; exit 1; }
  echo "disk full reported"
' "$dir" "$unzipcmd" "$archive"

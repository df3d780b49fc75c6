#!/bin/bash
# Whole processes on the same files: termreplay --chunk 4096 against
# vterm_feed (libvterm, 4 KiB writes), best wall-clock time of 5 runs each,
# for each emulation on the three streams terminal_bench makes.
#   bench/terminal/compare_processes.sh BUILD_DIR [COPIES]
# BUILD_DIR: a native build tree with termreplay, terminal_bench and
# vterm_feed; COPIES: how many times each 4 MiB stream is repeated in its
# file (default 8, so a run takes long enough to time).
set -e
B=$1
copies=${2:-8}
[ -x "$B/tools/termreplay/termreplay" ] && [ -x "$B/bench/terminal/vterm_feed" ] || {
  echo "usage: compare_processes.sh BUILD_DIR [COPIES]" >&2; exit 2; }
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
"$B/bench/terminal/terminal_bench" --save-streams "$D" >/dev/null
for f in plain top utf8; do
  for i in $(seq "$copies"); do cat "$D/$f.txt"; done > "$D/$f-all.txt"
done

best() {  # command...: the least nanoseconds of 5 runs
  local b= s e
  for i in 1 2 3 4 5; do
    s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N)
    if [ -z "$b" ] || [ $((e - s)) -lt "$b" ]; then b=$((e - s)); fi
  done
  echo "$b"
}

run() {  # name file termreplay-options... -- vterm_feed-options...
  local name=$1 file=$2 ours=() ; shift 2
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done; shift
  local size to tv
  size=$(stat -c %s "$file")
  to=$(best "$B/tools/termreplay/termreplay" --chunk 4096 "${ours[@]}" "$file")
  tv=$(best "$B/bench/terminal/vterm_feed" --chunk 4096 "$@" "$file")
  awk -v n="$name" -v s="$size" -v o="$to" -v v="$tv" \
    'BEGIN { printf "%-22s ours %6.1f MB/s  libvterm %5.1f MB/s  ratio %.2f\n", n, s / o * 1e3, s / v * 1e3, v / o }'
}

run "(a) VT100 over OEM" "$D/plain-all.txt" --emulation vt100 --
run "(a) ANSI over OEM" "$D/plain-all.txt" --emulation ansi --
run "(a) xterm in UTF-8" "$D/plain-all.txt" --emulation xterm --charset UTF-8 --
run "(b) VT100 over OEM" "$D/top-all.txt" --emulation vt100 --
run "(b) ANSI over OEM" "$D/top-all.txt" --emulation ansi --
run "(b) xterm in UTF-8" "$D/top-all.txt" --emulation xterm --charset UTF-8 --
run "(c) VT100 in UTF-8" "$D/utf8-all.txt" --emulation vt100 --charset UTF-8 -- --utf8
run "(c) ANSI in UTF-8" "$D/utf8-all.txt" --emulation ansi --charset UTF-8 -- --utf8
run "(c) xterm in UTF-8" "$D/utf8-all.txt" --emulation xterm --charset UTF-8 -- --utf8

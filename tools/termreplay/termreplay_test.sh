#!/bin/sh
# Checks the interface of termreplay: a recording of vim prints what tmux
# showed for it, and the options print history, attributes and cursor.
#   termreplay_test.sh TERMREPLAY SOURCE_DIR
set -e
T=$1
R=$2/tests/terminal/recordings
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$T" --size 80x24 "$R/vim.rec" > "$tmp/vim"
cmp "$tmp/vim" "$R/vim.tmux.txt"
"$T" --size 80x24 --chunk 3 "$R/top.rec" > "$tmp/top"
cmp "$tmp/top" "$R/top.tmux.txt"

printf 'one\r\ntwo\r\nthree\033[1;31mR\033[0m' > "$tmp/in"
"$T" --size 6x2 --history --attributes --cursor "$tmp/in" > "$tmp/out"
printf 'one\ntwo\nthreeR\n070707070707\n07070707070c\ncursor 5 1\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want"
# The ANSI emulation wraps: the full row pushes the cursor to the next one.
"$T" --size 6x2 --emulation ansi --chunk 1 --cursor "$tmp/in" > "$tmp/out"
printf 'threeR\n\ncursor 0 1\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want"

if "$T" --size 0x3 "$tmp/in" 2>/dev/null; then exit 1; fi
if "$T" "$tmp/missing" 2>/dev/null; then exit 1; fi
echo ok

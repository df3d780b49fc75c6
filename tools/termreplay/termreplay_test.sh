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

# With a character set the rows are UTF-8, as tmux prints them.
"$T" --size 80x24 --charset UTF-8 --chunk 3 "$R/less-utf8.rec" > "$tmp/utf8"
cmp "$tmp/utf8" "$R/less-utf8.tmux.txt"
printf '\302\251\344\270\255e\314\201\351' > "$tmp/in8"
"$T" --size 8x1 --charset UTF-8 --cursor "$tmp/in8" > "$tmp/out"
# (the last byte starts a character the next write would complete)
printf '\302\251\344\270\255e\314\201\ncursor 4 0\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want"
"$T" --size 12x1 --charset 1251 "$tmp/in8" > "$tmp/out"
printf '\320\222\302\251\320\264\321\221\302\255e\320\234\320\203\320\271\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want"
# xterm: the wrap waits for the next character, so CR LF after a full row
# adds no empty row.
printf 'abcdefghij\r\nx\033[c' > "$tmp/inx"
"$T" --size 10x2 --emulation xterm --charset UTF-8 --cursor "$tmp/inx" > "$tmp/out"
printf 'abcdefghij\nx\ncursor 1 1\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want"
# Recordings under xterm-256color in UTF-8 (wide characters, box drawing,
# emoji, colours, long lines wrapped) print what tmux showed for them.
for f in less vim; do
  "$T" --size 80x25 --emulation xterm --charset UTF-8 --chunk 7 "$R/$f-xterm.rec" > "$tmp/$f-xterm"
  cmp "$tmp/$f-xterm" "$R/$f-xterm.tmux.txt"
done
# Marks after their base, a wide character once, in the xterm emulation.
printf 'e\314\201\344\270\255x' > "$tmp/marks"
"$T" --size 6x1 --emulation xterm --charset UTF-8 --cursor "$tmp/marks" > "$tmp/out"
printf 'e\314\201\344\270\255x\ncursor 4 0\n' > "$tmp/want"
cmp "$tmp/out" "$tmp/want"
"$T" --size 10x2 --emulation xterm --chunk 1 "$tmp/in" > /dev/null
if "$T" --charset nosuchset "$tmp/in" 2>/dev/null; then exit 1; fi

if "$T" --size 0x3 "$tmp/in" 2>/dev/null; then exit 1; fi
if "$T" "$tmp/missing" 2>/dev/null; then exit 1; fi
echo ok

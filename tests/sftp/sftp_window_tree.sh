#!/usr/bin/env bash
# Makes the test account's tree for the FTP window's SFTP tests in
# $ZV_SSH_DIR/shared/gui (Unicode names, also in the tree copied down, a link to a directory beside it, a
# tree to delete), owned by the account, then runs the program given.
set -euo pipefail
g=$ZV_SSH_DIR/shared/gui
mkdir -p "$g/docs/папка" "$g/work" "$g/outside"
printf 'a\n' >"$g/docs/a.txt"
printf 'café\n' >"$g/docs/café-naïve.txt"
printf 'файл\n' >"$g/docs/папка/файл.txt"
printf '日本語\n' >"$g/docs/日本語.txt"
printf 'smile\n' >"$g/docs/😀.txt"
printf 'keep\n' >"$g/outside/kept.txt"
mkdir -p "$g/plain/sub"
printf 'p\n' >"$g/plain/p.txt"
head -c 300000 /dev/urandom >"$g/plain/sub/random.bin"
mkdir -p "$g/plain/папка"
printf 'café\n' >"$g/plain/café-naïve.txt"
printf '日本語\n' >"$g/plain/日本語.txt"
printf 'файл\n' >"$g/plain/папка/файл.txt"
mkdir -p "$g/big"
head -c $((192 << 20)) /dev/urandom >"$g/big/big.bin"
mkdir -p "$g/work/deltree/sub"
printf 'x\n' >"$g/work/deltree/sub/x.txt"
ln -s ../../outside "$g/work/deltree/link-out"
printf 'rename me\n' >"$g/work/before.txt"
chown -R "$ZV_SSH_USER" "$g"
exec "$@"

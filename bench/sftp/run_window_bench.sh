#!/usr/bin/env bash
# The FTP window's SFTP rate under Wine against ftpcmd.exe there, in one
# run against the test sshd (tests/ssh/with_sshd.sh): GET and PUT of one
# file (MiB, default 1024) through the window's Copy command and through
# `ftpcmd.exe sftp://...`, alternated. Needs build/win32 built, the Wine
# prefix (ZV_WINEPREFIX or build/win32/wineprefix) and an X display.
#   bench/sftp/run_window_bench.sh [MiB] [rounds]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export ZV_BENCH_MIB=${1:-1024} ZV_BENCH_ROUNDS=${2:-2} ZV_ROOT=$root
export ZV_WINEPREFIX=${ZV_WINEPREFIX:-$root/build/win32/wineprefix}
exec "$root/tests/ssh/with_sshd.sh" bash -c '
set -euo pipefail
d=$ZV_SSH_DIR/shared/bench-window
mkdir -p "$d/bench.bin.up"
head -c $((ZV_BENCH_MIB << 20)) /dev/urandom >"$d/bench.bin"
chown -R "$ZV_SSH_USER" "$d"
exe=$ZV_ROOT/build/win32
"$ZV_ROOT/scripts/wine-run" "$exe/bench/sftp/sftp_window_bench.exe" --mib "$ZV_BENCH_MIB" --rounds "$ZV_BENCH_ROUNDS" \
  "Z:$(echo "$exe/tools/ftpcmd/ftpcmd.exe" | tr / \\\\)"
'

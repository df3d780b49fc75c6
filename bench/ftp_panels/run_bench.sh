#!/usr/bin/env bash
# The panels' figures: a copy of MiB (default 1024) through a window's
# worker against the client alone and tools/ftpcmd get / put, each download
# ROUNDS times (default 3) in a rotated order with the disk settled before
# each, and 10 000- and 100 000-entry listings into a panel, natively and
# (when built) under Wine with the real list view and status line. Builds
# are expected in build/native and build/win32.
#   bench/ftp_panels/run_bench.sh [MiB] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mib=${1:-1024}
rounds=${2:-3}
state=$(mktemp -d /tmp/zavirev-panelbench-XXXXXX)
trap 'bash "$root/tests/ftp/ftp_servers.sh" stop "$state"' EXIT
bash "$root/tests/ftp/ftp_servers.sh" start "$state"
export ZV_FTP_SERVERS=$state/servers.txt
export ZV_FTPCMD=$root/build/native/tools/ftpcmd/ftpcmd
# The large directories, made here: creating 100 000 files under Wine
# would take minutes.
served=$(awk '$1 == "vsftpd" { print $3 }' "$state/servers.txt")
for n in 10000 100000; do
  /usr/bin/python3 -c 'import os,sys
d=sys.argv[1]; os.makedirs(d, exist_ok=True)
for i in range(int(sys.argv[2])): open(os.path.join(d, "file%d.txt" % i), "w").close()' "$served/work/list-$n" "$n"
done
echo "== native"
"$root/build/native/bench/ftp_panels/ftp_panels_bench" --rounds "$rounds" --copy "$mib" --list 10000 --list 100000
if [ -x "$root/build/win32/bench/ftp_panels/ftp_panels_bench.exe" ]; then
  echo "== Windows build under Wine (copies through the worker; listings into the real list view)"
  "$root/scripts/wine-run" "$root/build/win32/bench/ftp_panels/ftp_panels_bench.exe" --rounds "$rounds" --copy "$mib" --list 10000 --list 100000
fi

#!/usr/bin/env bash
# The FTP window's figures under Wine against vsftpd on loopback: a copy of
# MiB (default 1024) through the window's Copy command against the remote
# worker alone, alternated in one run, and the time from Enter on a
# 10 000-entry remote directory to its rows shown. Needs build/win32 built
# and an X display (DISPLAY).
#   bench/ftp_window/run_bench.sh [MiB]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mib=${1:-1024}
state=$(mktemp -d /tmp/zavirev-windowbench-XXXXXX)
trap 'bash "$root/tests/ftp/ftp_servers.sh" stop "$state"' EXIT
bash "$root/tests/ftp/ftp_servers.sh" start "$state"
export ZV_FTP_SERVERS=$state/servers.txt
served=$(awk '$1 == "vsftpd" { print $3 }' "$state/servers.txt")
# The served file and directory, made here (faster than under Wine).
head -c "$((mib * 1048576))" /dev/urandom >"$served/work/bench-window.bin"
/usr/bin/python3 -c 'import os,sys
d=sys.argv[1]; os.makedirs(d, exist_ok=True)
for i in range(10000): open(os.path.join(d, "file%d.txt" % i), "w").close()' "$served/work/list-10000"
chown -R zvftp:zvftp "$served/work"
"$root/scripts/wine-run" "$root/build/win32/bench/ftp_window/ftp_window_bench.exe" --copy "$mib" --list 10000

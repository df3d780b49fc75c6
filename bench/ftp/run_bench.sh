#!/usr/bin/env bash
# Runs the FTP benchmarks: the transfer benchmark of the native build against
# vsftpd and curl, plain and over TLS (curl --ssl-reqd), the same GET from the Windows build under Wine, and the
# listing parse benchmark. Builds are expected in build/bench (native,
# Release) and build/win32.
#   bench/ftp/run_bench.sh [MiB]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mib=${1:-1024}
state=$(mktemp -d /tmp/zavirev-ftpbench-XXXXXX)
trap 'bash "$root/tests/ftp/ftps_servers.sh" stop "$state/tls"; bash "$root/tests/ftp/ftp_servers.sh" stop "$state"' EXIT
bash "$root/tests/ftp/ftp_servers.sh" start "$state"
bash "$root/tests/ftp/ftps_servers.sh" start "$state/tls"
export ZV_FTP_SERVERS=$state/servers.txt ZV_FTPS_SERVERS=$state/tls/servers.txt
echo "== native"
"$root/build/bench/bench/ftp/ftp_transfer_bench" --mib "$mib"
echo "== native, FTP over TLS"
"$root/build/bench/bench/ftp/ftp_transfer_bench" --mib "$mib" --tls
if [ -x "$root/build/win32/bench/ftp/ftp_transfer_bench.exe" ]; then
  echo "== Windows build under Wine"
  "$root/scripts/wine-run" "$root/build/win32/bench/ftp/ftp_transfer_bench.exe" --mib "$mib" --ours-only
fi
if [ -x "$root/build/bench/bench/ftp/ftp_listing_bench" ]; then
  echo "== listing parse"
  "$root/build/bench/bench/ftp/ftp_listing_bench"
fi

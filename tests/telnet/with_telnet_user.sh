#!/usr/bin/env bash
# Runs a Windows test program against a real telnetd with a test account:
# makes the account (the same as the native peer test's), then starts the
# server through tests/net/with_telnetd.sh, which passes its port on as
# ZV_TELNET_PORT. Exits 77 (skipped) when not root.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "telnetd and the test account need root: skipped"
  exit 77
fi
export ZV_TELNET_USER=zvtelnet ZV_TELNET_PASSWORD=Zv-peer-test-1
# Accounts are made one at a time: two useradd calls at once collide.
(
  flock 9
  id "$ZV_TELNET_USER" >/dev/null 2>&1 || useradd -m -s /bin/sh "$ZV_TELNET_USER"
  echo "$ZV_TELNET_USER:$ZV_TELNET_PASSWORD" | chpasswd
) 9>/tmp/zavirev-telnet-user.lock
exec "$here/../net/with_telnetd.sh" "$@"

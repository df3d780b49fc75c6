#!/usr/bin/env bash
# Runs a test program with a real telnetd (behind inetd) on 127.0.0.1 at a
# free port, passed on as ZV_TELNET_PORT, and on ::1 at another, passed on as
# ZV_TELNET_PORT6 (0 when this machine has no ::1); stops the server
# afterwards.
# Exits 77 (skipped) when not root, since telnetd runs /bin/login as root.
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
  echo "telnetd needs root: skipped"
  exit 77
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
dir=$(mktemp -d)
port6=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET6); s.bind(("::1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 0)
echo "127.0.0.1:$port stream tcp nowait root /usr/sbin/telnetd telnetd" >"$dir/inetd.conf"
[ "$port6" = 0 ] || echo "::1:$port6 stream tcp6 nowait root /usr/sbin/telnetd telnetd" >>"$dir/inetd.conf"
/usr/sbin/inetd -i "$dir/inetd.conf" &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$dir"' EXIT
python3 - "$port" <<'PY'
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit("inetd did not listen")
PY
ZV_TELNET_PORT=$port ZV_TELNET_PORT6=$port6 "$@"

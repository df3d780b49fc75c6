#!/usr/bin/env bash
# Runs a program with an OpenSSH agent (ssh-agent) holding the test
# account's open key beside a key the host does not know, reachable over a
# loopback TCP relay for programs under Wine, which stand in for Windows'
# agent pipe. Run inside with_sshd.sh; passes on ZV_SSH_AGENT_PORT.
set -euo pipefail
sock=$ZV_SSH_DIR/agent.sock
agent_pid=$(ssh-agent -a "$sock" -s | sed -n 's/^SSH_AGENT_PID=\([0-9]*\).*/\1/p')
relay_pid=
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null
  kill "$agent_pid" 2>/dev/null
  true
}
trap cleanup EXIT
SSH_AUTH_SOCK=$sock ssh-add -q "$ZV_SSH_DIR/other_ed25519" 2>/dev/null
SSH_AUTH_SOCK=$sock ssh-add -q "$ZV_SSH_DIR/user_key" 2>/dev/null
portfile=$ZV_SSH_DIR/agent.port
python3 - "$sock" "$portfile" <<'PY' &
import socket, sys, threading
sock, portfile = sys.argv[1], sys.argv[2]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
with open(portfile + ".new", "w") as f:
    f.write(str(server.getsockname()[1]))
import os
os.rename(portfile + ".new", portfile)
def copy(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = server.accept()
    agent = socket.socket(socket.AF_UNIX)
    agent.connect(sock)
    threading.Thread(target=copy, args=(client, agent), daemon=True).start()
    threading.Thread(target=copy, args=(agent, client), daemon=True).start()
PY
relay_pid=$!
for _ in $(seq 100); do [ -s "$portfile" ] && break; sleep 0.05; done
export ZV_SSH_AGENT_PORT=$(cat "$portfile")
"$@"

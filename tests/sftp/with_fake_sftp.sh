#!/usr/bin/env bash
# Inside tests/ssh/with_sshd.sh: a second sshd with the same keys and
# account on another loopback port whose every session runs
# fake_sftp_server.py (a forced command, so the SFTP subsystem request gets
# it); passes the port on in ZV_FAKE_SFTP_PORT and runs the program given.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
conf=$ZV_SSH_DIR/sshd_fake_config
sed -e "s/^Port .*/Port $port/" -e "s|^PidFile .*|PidFile $ZV_SSH_DIR/sshd_fake.pid|" "$ZV_SSH_DIR/sshd_config" >"$conf"
cp "$here/fake_sftp_server.py" "$ZV_SSH_DIR/fake_sftp_server.py"
chmod 755 "$ZV_SSH_DIR/fake_sftp_server.py"
echo "ForceCommand /usr/bin/python3 $ZV_SSH_DIR/fake_sftp_server.py" >>"$conf"
/usr/sbin/sshd -D -e -f "$conf" 2>"$ZV_SSH_DIR/sshd_fake.log" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
export ZV_FAKE_SFTP_PORT=$port
"$@"

#!/usr/bin/env bash
# Runs a test program against Debian's OpenSSH server on 127.0.0.1: makes a
# test account with a password, host keys and the account's keys (one open,
# one with a passphrase, both authorized) in a fresh directory, starts sshd
# in the foreground on a free port with the default algorithms, runs the
# program and stops the server; the account may write in $ZV_SSH_DIR/shared.
# Passes on ZV_SSH_PORT, ZV_SSH_DIR,
# ZV_SSH_USER, ZV_SSH_PASSWORD, ZV_SSH_PASSPHRASE. Exits 77 (skipped) when
# not root or without sshd.
set -euo pipefail
if [ "$(id -u)" != 0 ] || [ ! -x /usr/sbin/sshd ]; then
  echo "sshd and the test account need root and openssh-server: skipped"
  exit 77
fi
export ZV_SSH_USER=zvssh ZV_SSH_PASSWORD=Zv-ssh-test-1 ZV_SSH_PASSPHRASE=Zv-key-pass-1
(
  flock 9
  id "$ZV_SSH_USER" >/dev/null 2>&1 || useradd -m -s /bin/sh "$ZV_SSH_USER"
  echo "$ZV_SSH_USER:$ZV_SSH_PASSWORD" | chpasswd
) 9>/tmp/zavirev-telnet-user.lock
dir=$(mktemp -d /tmp/zv-sshd.XXXXXX)
chmod 755 "$dir"
# Where the test account's shell may write what a test reads back.
mkdir "$dir/shared"
chmod 1777 "$dir/shared"
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
for t in ed25519 ecdsa rsa; do
  ssh-keygen -q -t $t -N '' -C "host $t" -f "$dir/host_$t"
  # Its fingerprint as ssh-keygen shows it, for tests that cannot run it.
  ssh-keygen -lf "$dir/host_$t.pub" | awk '{printf "%s", $2}' >"$dir/host_$t.fp"
done
# A second set the tests present as "the key on record" for a changed key.
ssh-keygen -q -t ecdsa -N '' -C "old host key" -f "$dir/other_ecdsa"
ssh-keygen -lf "$dir/other_ecdsa.pub" | awk '{printf "%s", $2}' >"$dir/other_ecdsa.fp"
ssh-keygen -q -t ed25519 -N '' -C "old host key" -f "$dir/other_ed25519"
ssh-keygen -q -t ed25519 -N '' -C "zvssh open key" -f "$dir/user_key"
ssh-keygen -q -t ecdsa -N "$ZV_SSH_PASSPHRASE" -C "zvssh protected key" -f "$dir/user_key_pp"
cat "$dir/user_key.pub" "$dir/user_key_pp.pub" >"$dir/authorized_keys"
chmod 644 "$dir/authorized_keys"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
HostKey $dir/host_ecdsa
HostKey $dir/host_rsa
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
StrictModes no
UsePAM yes
KbdInteractiveAuthentication yes
PasswordAuthentication yes
PubkeyAuthentication yes
AllowUsers $ZV_SSH_USER
PrintMotd no
Subsystem sftp internal-sftp
LogLevel VERBOSE
CONF
mkdir -p /run/sshd
/usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
export ZV_SSH_PORT=$port ZV_SSH_DIR=$dir
set +e
"$@"
rc=$?
set -e
if [ $rc -ne 0 ]; then echo "--- sshd log"; tail -40 "$dir/sshd.log"; fi
exit $rc

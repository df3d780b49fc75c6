#!/usr/bin/env bash
# Starts and stops the FTP servers of the FTP tests on 127.0.0.1, each on a
# free port and serving its own copy of the test tree:
#
#   ftp_servers.sh start DIR    servers up; DIR/servers.txt tells the tests
#                               their ports, roots and logins
#   ftp_servers.sh stop DIR     servers down, DIR and the served trees removed
#
# vsftpd needs a real local account: "zvftp" is made when missing, with no
# login shell and a random password kept in /etc/zavirev-ftptest (root only).
# vsftpd logs in through its own PAM service, which asks for nothing but the
# password. A server whose program is missing is written down as absent.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?state directory}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The trees the servers serve live where the test account can reach them:
# the build tree may sit below a directory only root may enter (mktemp -d).
data=/var/lib/zavirev-ftptest/runs/$(printf '%s' "$(realpath -m "$dir")" | md5sum | cut -c1-16)
python=/usr/bin/python3
user=zvftp
readuser=zvread
denied=zvdenied

# A server that has ended but is not yet reaped (its parent, the start
# script, is gone) counts as stopped.
alive() {
  [ -r "/proc/$1/stat" ] && ! sed 's/^.*) //' "/proc/$1/stat" | grep -q '^Z'
}

stop() {
  [ -d "$dir" ] || return 0
  local pids=()
  for pidfile in "$dir"/*.pid; do
    [ -e "$pidfile" ] || continue
    pids+=("$(cat "$pidfile")")
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$dir" "$data"
}

free_port() {  # [address]
  "$python" -c "import socket; s=socket.socket(socket.AF_INET6 if ':' in '${1:-127.0.0.1}' else socket.AF_INET); s.bind(('${1:-127.0.0.1}',0)); print(s.getsockname()[1])"
}

wait_port() {  # port [address]: up to 5 s until something listens
  for _ in $(seq 100); do
    if "$python" -c "import socket,sys; socket.create_connection(('${2:-127.0.0.1}',$1),0.2).close()" 2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The tree every server serves, owned by the test account.
make_tree() {
  local root=$1
  mkdir -p "$root"
  printf 'line one\nline two\n\nlast line\n' >"$root/readme.txt"
  "$python" -c 'import sys; sys.stdout.buffer.write(bytes(range(256))*4 + b"\r\n\n\r\x00end")' >"$root/binary.bin"
  printf 'spaces\n' >"$root/name with spaces.txt"
  printf 'old\n' >"$root/old.txt"
  touch -d '2020-01-15 12:34:56 UTC' "$root/old.txt"
  mkdir -p "$root/docs" "$root/empty" "$root/work"
  printf 'inside docs\n' >"$root/docs/a.txt"
  ln -s docs "$root/linkdir"
  chown -R "$user:$user" "$root"
  # Refused to the test account: a directory it cannot write, a file it
  # cannot read.
  mkdir -p "$root/locked"
  printf 'secret\n' >"$root/locked/secret.txt"
  chmod 600 "$root/locked/secret.txt"
  chmod 755 "$root/locked"
}

account() {
  local secret=/etc/zavirev-ftptest/password
  if [ ! -s "$secret" ]; then
    mkdir -p /etc/zavirev-ftptest
    chmod 700 /etc/zavirev-ftptest
    (umask 077; "$python" -c 'import secrets; print(secrets.token_hex(12))' >"$secret")
  fi
  password=$(cat "$secret")
  # vsftpd enters the home directory before its local_root.
  local home=/var/lib/zavirev-ftptest
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$user"
  fi
  mkdir -p "$home"
  chown "$user:$user" "$home"
  echo "$user:$password" | chpasswd
  # nodelay: a wrong password is answered at once, not after two seconds.
  printf 'auth required pam_unix.so nodelay\naccount required pam_unix.so\nsession required pam_permit.so\n' \
    >/etc/pam.d/zavirev-ftptest
}

start_vsftpd() {  # [name address]: vsftpd on 127.0.0.1, or as name on an IPv6 address
  local name=${1:-vsftpd} address=${2:-127.0.0.1}
  local root=$data/$name
  make_tree "$root"
  echo "$denied" >"$dir/vsftpd.userlist"
  mkdir -p /var/run/vsftpd/empty
  local port listen
  if [ "$address" = 127.0.0.1 ]; then
    listen="listen=YES
listen_ipv6=NO
listen_address=127.0.0.1"
  else
    listen="listen=NO
listen_ipv6=YES
listen_address6=$address"
  fi
  for _ in 1 2 3 4 5; do
    port=$(free_port "$address")
    cat >"$dir/$name.conf" <<CONF
$listen
background=NO
listen_port=$port
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
seccomp_sandbox=NO
local_root=$root
chroot_local_user=YES
allow_writeable_chroot=YES
pam_service_name=zavirev-ftptest
userlist_enable=YES
userlist_deny=YES
userlist_file=$dir/vsftpd.userlist
delay_failed_login=0
delay_successful_login=0
ascii_upload_enable=YES
ascii_download_enable=YES
xferlog_enable=NO
dual_log_enable=NO
syslog_enable=NO
vsftpd_log_file=$dir/$name.log
max_per_ip=0
max_clients=0
secure_chroot_dir=/var/run/vsftpd/empty
utf8_filesystem=YES
CONF
    vsftpd "$dir/$name.conf" >"$dir/$name.out" 2>&1 &
    echo $! >"$dir/$name.pid"
    if wait_port "$port" "$address" && kill -0 "$(cat "$dir/$name.pid")" 2>/dev/null; then
      echo "$name $port $root" >>"$dir/servers.tmp"
      return 0
    fi
    kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
    rm -f "$dir/$name.pid"
  done
  echo "$name did not start: $(cat "$dir/$name.out")" >&2
  return 1
}

# The loopback's IPv6 address, when this machine has one.
have_ipv6() {
  "$python" -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null
}

start_pyftpd() {  # name [--dos|--ipv6|--latin1]
  local name=$1
  shift
  local root=$data/$name
  make_tree "$root"
  "$python" "$here/pyftpd_server.py" "$root" "$dir/$name.port" "$user" "$password" "$readuser" "$@" \
    >"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
  for _ in $(seq 100); do [ -s "$dir/$name.port" ] && break; sleep 0.05; done
  if [ ! -s "$dir/$name.port" ]; then
    echo "$name did not start: $(cat "$dir/$name.log")" >&2
    return 1
  fi
  echo "$name $(cat "$dir/$name.port") $root" >>"$dir/servers.tmp"
}

# pure-ftpd conflicts with vsftpd as a package: its program is unpacked from
# the Debian archive into a cache once (apt-get download, dpkg -x) and run
# from there, with its own user database for the test account.
pureftpd_program() {
  local cache=/var/cache/zavirev-ftptest
  mkdir -p "$cache"
  (
    flock 9
    if [ ! -x "$cache/pure-ftpd/usr/sbin/pure-ftpd" ]; then
      rm -rf "$cache/download" "$cache/pure-ftpd"
      mkdir -p "$cache/download"
      (cd "$cache/download" && timeout 120 apt-get download -q pure-ftpd >/dev/null 2>&1) || exit 1
      dpkg -x "$cache"/download/pure-ftpd_*.deb "$cache/pure-ftpd" || exit 1
      rm -rf "$cache/download"
    fi
  ) 9>"$cache/lock" || return 1
  echo "$cache/pure-ftpd/usr"
}

start_pureftpd() {
  local usr
  if ! usr=$(pureftpd_program) || ! "$usr/sbin/pure-ftpd" --help >/dev/null 2>&1; then
    echo "absent pure-ftpd" >>"$dir/servers.tmp"
    return 0
  fi
  local root=$data/pure-ftpd
  make_tree "$root"
  # pure-pw would hash with argon2 and make every login take a second and a
  # half: the entry gets a SHA-512 crypt hash instead.
  local hash
  hash=$("$python" -W ignore -c 'import crypt, sys; print(crypt.crypt(sys.argv[1], crypt.mksalt(crypt.METHOD_SHA512)))' "$password")
  (umask 077; echo "$user:$hash:$(id -u "$user"):$(id -g "$user")::$root/./::::::::::::" >"$dir/pure-ftpd.passwd")
  "$usr/bin/pure-pw" mkdb "$dir/pure-ftpd.pdb" -f "$dir/pure-ftpd.passwd" >/dev/null
  local port
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    "$usr/sbin/pure-ftpd" -l "puredb:$dir/pure-ftpd.pdb" -S "127.0.0.1,$port" -E -H -A >"$dir/pure-ftpd.out" 2>&1 &
    echo $! >"$dir/pure-ftpd.pid"
    if wait_port "$port" && kill -0 "$(cat "$dir/pure-ftpd.pid")" 2>/dev/null; then
      echo "pure-ftpd $port $root" >>"$dir/servers.tmp"
      return 0
    fi
    kill "$(cat "$dir/pure-ftpd.pid")" 2>/dev/null || true
    rm -f "$dir/pure-ftpd.pid"
  done
  echo "pure-ftpd did not start: $(cat "$dir/pure-ftpd.out")" >&2
  return 1
}

# proftpd likewise, with the libraries it needs that are not installed here
# unpacked beside it; it checks the test account's system password.
proftpd_program() {
  local cache=/var/cache/zavirev-ftptest
  mkdir -p "$cache"
  (
    flock 9
    if [ ! -x "$cache/proftpd/usr/sbin/proftpd" ]; then
      rm -rf "$cache/download" "$cache/proftpd"
      mkdir -p "$cache/download"
      (cd "$cache/download" &&
        timeout 120 apt-get download -q proftpd-core libmemcached11 libmemcachedutil2 libhashkit2 libpcre2-posix3 \
          >/dev/null 2>&1) || exit 1
      for deb in "$cache"/download/*.deb; do dpkg -x "$deb" "$cache/proftpd" || exit 1; done
      rm -rf "$cache/download"
    fi
  ) 9>"$cache/lock" || return 1
  echo "$cache/proftpd/usr"
}

start_proftpd() {
  local usr
  if ! usr=$(proftpd_program) ||
    ! LD_LIBRARY_PATH=$usr/lib/x86_64-linux-gnu "$usr/sbin/proftpd" -v >/dev/null 2>&1; then
    echo "absent proftpd" >>"$dir/servers.tmp"
    return 0
  fi
  local root=$data/proftpd
  make_tree "$root"
  local port
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    cat >"$dir/proftpd.conf" <<CONF
ServerName "Zavirev test"
ServerType standalone
Port $port
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
User nobody
Group nogroup
Umask 022
MaxInstances 50
DefaultRoot $root
PidFile $dir/proftpd.pidfile
ScoreboardFile $dir/proftpd.scoreboard
DelayTable none
DelayEngine off
WtmpLog off
UseReverseDNS off
RequireValidShell off
AuthOrder mod_auth_unix.c
AuthPAM off
TransferLog none
SystemLog $dir/proftpd.log
AllowOverwrite on
CONF
    LD_LIBRARY_PATH=$usr/lib/x86_64-linux-gnu "$usr/sbin/proftpd" -n -c "$dir/proftpd.conf" >"$dir/proftpd.out" 2>&1 &
    echo $! >"$dir/proftpd.pid"
    if wait_port "$port" && kill -0 "$(cat "$dir/proftpd.pid")" 2>/dev/null; then
      echo "proftpd $port $root" >>"$dir/servers.tmp"
      return 0
    fi
    kill "$(cat "$dir/proftpd.pid")" 2>/dev/null || true
    rm -f "$dir/proftpd.pid"
  done
  echo "proftpd did not start: $(cat "$dir/proftpd.out")" >&2
  return 1
}

case $cmd in
start)
  stop
  mkdir -p "$dir" "$data"
  chmod 755 "$dir" /var/lib/zavirev-ftptest /var/lib/zavirev-ftptest/runs "$data"
  # Several test runs may start at once; the account is made by one.
  exec 8>/etc/zavirev-ftptest.lock
  flock 8
  account
  flock -u 8
  : >"$dir/servers.tmp"
  chmod 600 "$dir/servers.tmp"
  echo "login $user $password $readuser $denied" >>"$dir/servers.tmp"
  if command -v vsftpd >/dev/null 2>&1; then start_vsftpd; else echo "absent vsftpd" >>"$dir/servers.tmp"; fi
  # The same servers on ::1 for the IPv6 tests ("vsftpd6", "pyftpdlib6").
  if command -v vsftpd >/dev/null 2>&1 && have_ipv6; then
    start_vsftpd vsftpd6 ::1
  else
    echo "absent vsftpd6" >>"$dir/servers.tmp"
  fi
  if "$python" -c 'import pyftpdlib' 2>/dev/null; then
    start_pyftpd pyftpdlib
    start_pyftpd pyftpdlib-dos --dos
    # Names in Latin-1 on the wire, for the character-set tests.
    start_pyftpd pyftpdlib-latin1 --latin1
    if have_ipv6; then start_pyftpd pyftpdlib6 --ipv6; else echo "absent pyftpdlib6" >>"$dir/servers.tmp"; fi
  else
    echo "absent pyftpdlib" >>"$dir/servers.tmp"
    echo "absent pyftpdlib-dos" >>"$dir/servers.tmp"
    echo "absent pyftpdlib-latin1" >>"$dir/servers.tmp"
    echo "absent pyftpdlib6" >>"$dir/servers.tmp"
  fi
  start_pureftpd
  start_proftpd
  mv "$dir/servers.tmp" "$dir/servers.txt"
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

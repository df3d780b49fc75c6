#!/usr/bin/env bash
# Starts and stops the FTP-over-TLS servers of the TLS tests on 127.0.0.1,
# each on a free port with its own copy of a small tree and a certificate
# made here (tests/ftp/ftps_cert.py, self-signed: no certificate of these
# servers is trusted by the system, so every client has to decide):
#
#   ftps_servers.sh start DIR   servers up; DIR/servers.txt lists
#                               "NAME PORT ROOT PEM SHA256" lines (SHA256:
#                               the certificate's fingerprint as openssl
#                               gives it, hex without colons)
#   ftps_servers.sh stop DIR    servers down, DIR and the trees removed
#
# The test account and its password come from ftp_servers.sh, which runs
# first (the ctest fixture requires it). Servers:
#   vsftpd           explicit TLS for 127.0.0.1, logins and data over TLS
#                    required, data sessions must resume the control one
#   vsftpd-implicit  the same with TLS from the first byte
#   vsftpd-noreuse, vsftpd-implicit-noreuse
#                    the two without the resumption requirement: Wine's
#                    SChannel does not resume sessions (the Windows build's
#                    tests under Wine use these)
#   vsftpd-reset     as vsftpd, for the test that kills its sessions mid-file
#   vsftpd-other     as vsftpd with another certificate for 127.0.0.1
#   vsftpd-name      a certificate for "wrong.example" only
#   vsftpd-expired   a certificate for 127.0.0.1 that expired yesterday
#   pyftpdlib        pyftpdlib's TLS handler, TLS required for both channels
#   pure-ftpd        TLS required (-Y 2), when its program is there
#   proftpd          mod_tls (Debian's proftpd-mod-crypto, unpacked beside
#                    the proftpd of ftp_servers.sh), TLS required, data
#                    sessions must resume the control one (its default)
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?state directory}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=/var/lib/zavirev-ftptest/runs/tls-$(printf '%s' "$(realpath -m "$dir")" | md5sum | cut -c1-16)
python=/usr/bin/python3
user=zvftp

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

fingerprint() {
  openssl x509 -in "$1" -noout -fingerprint -sha256 | sed 's/.*=//; s/://g'
}

free_port() {
  "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_port() {
  for _ in $(seq 100); do
    if "$python" -c "import socket,sys; socket.create_connection(('127.0.0.1',$1),0.2).close()" 2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

make_tree() {
  mkdir -p "$1/docs" "$1/work"
  printf 'line one\nline two\n\nlast line\n' >"$1/readme.txt"
  printf 'inside docs\n' >"$1/docs/a.txt"
  chown -R "$user:$user" "$1"
}

# name pem [vsftpd settings...]
start_vsftpd() {
  local name=$1 pem=$2
  shift 2
  local root=$data/$name port
  make_tree "$root"
  mkdir -p /var/run/vsftpd/empty
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    {
      cat <<CONF
listen=YES
listen_ipv6=NO
background=NO
listen_address=127.0.0.1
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
delay_failed_login=0
delay_successful_login=0
xferlog_enable=NO
syslog_enable=NO
vsftpd_log_file=$dir/$name.log
max_per_ip=0
max_clients=0
secure_chroot_dir=/var/run/vsftpd/empty
ssl_enable=YES
rsa_cert_file=$pem
rsa_private_key_file=$pem
ssl_tlsv1=NO
ssl_sslv2=NO
ssl_sslv3=NO
require_ssl_reuse=YES
force_local_logins_ssl=YES
force_local_data_ssl=YES
ssl_ciphers=HIGH
CONF
      printf '%s\n' "$@"
    } >"$dir/$name.conf"
    vsftpd "$dir/$name.conf" >"$dir/$name.out" 2>&1 &
    echo $! >"$dir/$name.pid"
    if wait_port "$port" && kill -0 "$(cat "$dir/$name.pid")" 2>/dev/null; then
      echo "$name $port $root $pem $(fingerprint "$pem")" >>"$dir/servers.tmp"
      return 0
    fi
    kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
    rm -f "$dir/$name.pid"
  done
  echo "$name did not start: $(cat "$dir/$name.out")" >&2
  return 1
}

start_pyftpd() {
  local root=$data/pyftpdlib
  make_tree "$root"
  "$python" "$here/pyftpd_server.py" "$root" "$dir/pyftpdlib.port" "$user" "$password" "$user-ro" \
    --tls "$dir/cert-a.pem" >"$dir/pyftpdlib.log" 2>&1 &
  echo $! >"$dir/pyftpdlib.pid"
  for _ in $(seq 100); do [ -s "$dir/pyftpdlib.port" ] && break; sleep 0.05; done
  if [ ! -s "$dir/pyftpdlib.port" ]; then
    echo "pyftpdlib did not start: $(cat "$dir/pyftpdlib.log")" >&2
    return 1
  fi
  echo "pyftpdlib $(cat "$dir/pyftpdlib.port") $root $dir/cert-a.pem $(fingerprint "$dir/cert-a.pem")" >>"$dir/servers.tmp"
}

start_pureftpd() {
  local usr=/var/cache/zavirev-ftptest/pure-ftpd/usr
  if [ ! -x "$usr/sbin/pure-ftpd" ]; then
    echo "absent pure-ftpd" >>"$dir/servers.tmp"
    return 0
  fi
  local root=$data/pure-ftpd port hash
  make_tree "$root"
  hash=$("$python" -W ignore -c 'import crypt, sys; print(crypt.crypt(sys.argv[1], crypt.mksalt(crypt.METHOD_SHA512)))' "$password")
  (umask 077; echo "$user:$hash:$(id -u "$user"):$(id -g "$user")::$root/./::::::::::::" >"$dir/pure-ftpd.passwd")
  "$usr/bin/pure-pw" mkdb "$dir/pure-ftpd.pdb" -f "$dir/pure-ftpd.passwd" >/dev/null
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    "$usr/sbin/pure-ftpd" -l "puredb:$dir/pure-ftpd.pdb" -S "127.0.0.1,$port" -E -H -A -Y 2 \
      -2 "$dir/cert-a.pem" >"$dir/pure-ftpd.out" 2>&1 &
    echo $! >"$dir/pure-ftpd.pid"
    if wait_port "$port" && kill -0 "$(cat "$dir/pure-ftpd.pid")" 2>/dev/null; then
      echo "pure-ftpd $port $root $dir/cert-a.pem $(fingerprint "$dir/cert-a.pem")" >>"$dir/servers.tmp"
      return 0
    fi
    kill "$(cat "$dir/pure-ftpd.pid")" 2>/dev/null || true
    rm -f "$dir/pure-ftpd.pid"
  done
  echo "pure-ftpd did not start: $(cat "$dir/pure-ftpd.out")" >&2
  return 1
}

# mod_tls comes in Debian's proftpd-mod-crypto: unpacked once into the
# cache beside the proftpd that ftp_servers.sh unpacked.
proftpd_tls_modules() {
  local cache=/var/cache/zavirev-ftptest
  (
    flock 9
    if [ ! -e "$cache/proftpd-crypto/usr/lib/proftpd/mod_tls.so" ]; then
      rm -rf "$cache/download-crypto" "$cache/proftpd-crypto"
      mkdir -p "$cache/download-crypto"
      (cd "$cache/download-crypto" && timeout 120 apt-get download -q proftpd-mod-crypto >/dev/null 2>&1) || exit 1
      dpkg -x "$cache"/download-crypto/proftpd-mod-crypto_*.deb "$cache/proftpd-crypto" || exit 1
      rm -rf "$cache/download-crypto"
    fi
  ) 9>"$cache/lock" || return 1
  echo "$cache/proftpd-crypto/usr/lib/proftpd"
}

start_proftpd() {
  local usr=/var/cache/zavirev-ftptest/proftpd/usr modules
  if [ ! -x "$usr/sbin/proftpd" ] || ! modules=$(proftpd_tls_modules); then
    echo "absent proftpd" >>"$dir/servers.tmp"
    return 0
  fi
  local root=$data/proftpd port
  make_tree "$root"
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    cat >"$dir/proftpd.conf" <<CONF
ServerName "Zavirev TLS test"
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
ModulePath $modules
LoadModule mod_tls.c
TLSEngine on
TLSRequired on
TLSProtocol TLSv1.2 TLSv1.3
TLSRSACertificateFile $dir/cert-a.pem
TLSRSACertificateKeyFile $dir/cert-a.pem
TLSVerifyClient off
TLSLog $dir/proftpd-tls.log
CONF
    LD_LIBRARY_PATH=$usr/lib/x86_64-linux-gnu "$usr/sbin/proftpd" -n -c "$dir/proftpd.conf" >"$dir/proftpd.out" 2>&1 &
    echo $! >"$dir/proftpd.pid"
    if wait_port "$port" && kill -0 "$(cat "$dir/proftpd.pid")" 2>/dev/null; then
      echo "proftpd $port $root $dir/cert-a.pem $(fingerprint "$dir/cert-a.pem")" >>"$dir/servers.tmp"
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
  chmod 755 "$dir" "$data"
  password=$(cat /etc/zavirev-ftptest/password)
  : >"$dir/servers.tmp"
  chmod 600 "$dir/servers.tmp"
  echo "login $user $password" >>"$dir/servers.tmp"
  (umask 077
    "$python" "$here/ftps_cert.py" "$dir/cert-a.pem" 127.0.0.1
    "$python" "$here/ftps_cert.py" "$dir/cert-b.pem" 127.0.0.1
    "$python" "$here/ftps_cert.py" "$dir/cert-name.pem" wrong.example
    "$python" "$here/ftps_cert.py" "$dir/cert-expired.pem" 127.0.0.1 --expired)
  if command -v vsftpd >/dev/null 2>&1; then
    start_vsftpd vsftpd "$dir/cert-a.pem"
    start_vsftpd vsftpd-implicit "$dir/cert-a.pem" implicit_ssl=YES
    start_vsftpd vsftpd-noreuse "$dir/cert-a.pem" require_ssl_reuse=NO
    start_vsftpd vsftpd-implicit-noreuse "$dir/cert-a.pem" implicit_ssl=YES require_ssl_reuse=NO
    start_vsftpd vsftpd-reset "$dir/cert-a.pem"
    start_vsftpd vsftpd-other "$dir/cert-b.pem"
    start_vsftpd vsftpd-name "$dir/cert-name.pem"
    start_vsftpd vsftpd-expired "$dir/cert-expired.pem"
  else
    for n in vsftpd vsftpd-implicit vsftpd-noreuse vsftpd-implicit-noreuse vsftpd-reset vsftpd-other vsftpd-name vsftpd-expired; do echo "absent $n" >>"$dir/servers.tmp"; done
  fi
  if "$python" -c 'import pyftpdlib, OpenSSL' 2>/dev/null; then start_pyftpd; else echo "absent pyftpdlib" >>"$dir/servers.tmp"; fi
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

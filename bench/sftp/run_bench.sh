#!/usr/bin/env bash
# GET and PUT of one file (1 GiB unless given) over SFTP on loopback, through
# ftpcmd sftp://... and through OpenSSH's own sftp client, side by side in
# one run against the same sshd (tests/ssh/with_sshd.sh: internal-sftp, the
# test account). Each is run three times; the best rate is printed and the
# ratio ours/OpenSSH. ftpcmd is taken from build/native (or $FTPCMD).
#   bench/sftp/run_bench.sh [MiB]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mib=${1:-1024}
export FTPCMD=${FTPCMD:-$root/build/native/tools/ftpcmd/ftpcmd} ZV_BENCH_MIB=$mib
exec "$root/tests/ssh/with_sshd.sh" bash -c '
set -euo pipefail
d=$ZV_SSH_DIR/shared/bench
mkdir -p "$d" && chown "$ZV_SSH_USER" "$d"
kh=$ZV_SSH_DIR/bench_known_hosts
for t in ed25519 ecdsa rsa; do
  echo "[127.0.0.1]:$ZV_SSH_PORT $(cut -d" " -f1,2 "$ZV_SSH_DIR/host_$t.pub")"
done >"$kh"
head -c $((ZV_BENCH_MIB << 20)) /dev/urandom >"$d/source.bin"
chown "$ZV_SSH_USER" "$d/source.bin"
local=$(mktemp -d /tmp/zv-sftpbench.XXXXXX)
trap "rm -rf $local" EXIT
cp "$d/source.bin" "$local/up.bin"
ours=("$FTPCMD" --user "$ZV_SSH_USER" --key "$ZV_SSH_DIR/user_key" --known-hosts "$kh" "sftp://127.0.0.1:$ZV_SSH_PORT")
theirs=(sftp -q -b - -i "$ZV_SSH_DIR/user_key" -P "$ZV_SSH_PORT" -o UserKnownHostsFile="$kh"
        -o StrictHostKeyChecking=yes -o BatchMode=yes "$ZV_SSH_USER@127.0.0.1")
bytes=$((ZV_BENCH_MIB << 20))
best() {  # best MiB/s of three runs of "$@"
  local b=0
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    b=$(python3 -c "r=$bytes/1048576/($t1-$t0); print(max(r,$b))")
  done
  printf "%.1f" "$b"
}
og=$(best "${ours[@]}" get "$d/source.bin" "$local/ours.bin")
cmp "$d/source.bin" "$local/ours.bin"
tg=$(best bash -c "echo \"get $d/source.bin $local/theirs.bin\" | $(printf "%q " "${theirs[@]}")")
cmp "$d/source.bin" "$local/theirs.bin"
op=$(best "${ours[@]}" put "$local/up.bin" "$d/ours_up.bin")
cmp "$local/up.bin" "$d/ours_up.bin"
tp=$(best bash -c "echo \"put $local/up.bin $d/theirs_up.bin\" | $(printf "%q " "${theirs[@]}")")
cmp "$local/up.bin" "$d/theirs_up.bin"
echo "SFTP $ZV_BENCH_MIB MiB on loopback, best of 3 (MiB/s)"
echo "  negotiated by ftpcmd: $("${ours[@]}" pwd 2>&1 >/dev/null | sed -n "s/^negotiated: //p")"
printf "  GET  ftpcmd %8s   OpenSSH sftp %8s   ratio %s\n" "$og" "$tg" "$(python3 -c "print(round($og/$tg,2))")"
printf "  PUT  ftpcmd %8s   OpenSSH sftp %8s   ratio %s\n" "$op" "$tp" "$(python3 -c "print(round($op/$tp,2))")"
'

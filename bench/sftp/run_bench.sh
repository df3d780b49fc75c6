#!/usr/bin/env bash
# GET and PUT of one file (1 GiB unless given) over SFTP on loopback, through
# ftpcmd sftp://... and through OpenSSH's own sftp client, side by side in
# one run against the same sshd (tests/ssh/with_sshd.sh: internal-sftp, the
# test account). Each is run three times; the rates, the best and the
# ratio ours/OpenSSH. The rounds are interleaved. ftpcmd is taken from
# build/native (or $FTPCMD); $FTPCMD_BEFORE adds an older one to the rounds.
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
rate() {  # MiB/s of one run of "$@"
  local t0 t1
  t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  python3 -c "print(round($bytes/1048576/($t1-$t0),1))"
}
max() { python3 -c "import sys; print(max(float(a) for a in sys.argv[1:]))" "$@"; }
ssh_batch() { echo "$1" | "${theirs[@]}"; }
# The three rounds interleave the clients, so that the load of the machine
# falls on each alike. With $FTPCMD_BEFORE (an older ftpcmd) it runs too.
clients=(ours theirs)
[ -n "${FTPCMD_BEFORE:-}" ] && clients=(before ours theirs)
declare -A g p
for round in 1 2 3; do
  for c in "${clients[@]}"; do
    case $c in
      ours) r=$(rate "${ours[@]}" get "$d/source.bin" "$local/$c.bin") ;;
      before) r=$(rate "$FTPCMD_BEFORE" "${ours[@]:1}" get "$d/source.bin" "$local/$c.bin") ;;
      theirs) r=$(rate ssh_batch "get $d/source.bin $local/$c.bin") ;;
    esac
    cmp "$d/source.bin" "$local/$c.bin"; rm -f "$local/$c.bin"
    g[$c]="${g[$c]:-} $r"
    case $c in
      ours) r=$(rate "${ours[@]}" put "$local/up.bin" "$d/${c}_up.bin") ;;
      before) r=$(rate "$FTPCMD_BEFORE" "${ours[@]:1}" put "$local/up.bin" "$d/${c}_up.bin") ;;
      theirs) r=$(rate ssh_batch "put $local/up.bin $d/${c}_up.bin") ;;
    esac
    cmp "$local/up.bin" "$d/${c}_up.bin"; rm -f "$d/${c}_up.bin"
    p[$c]="${p[$c]:-} $r"
  done
done
echo "SFTP $ZV_BENCH_MIB MiB on loopback, three interleaved rounds (MiB/s)"
echo "  negotiated by ftpcmd: $("${ours[@]}" pwd 2>&1 >/dev/null | sed -n "s/^negotiated: //p")"
for c in "${clients[@]}"; do
  printf "  %-7s GET%s (best %s)   PUT%s (best %s)\n" "$c" "${g[$c]}" "$(max ${g[$c]})" "${p[$c]}" "$(max ${p[$c]})"
done
ratio() { python3 -c "print(round($1/$2,2))"; }
printf "  GET ratio ftpcmd/OpenSSH %s   PUT ratio %s\n" "$(ratio "$(max ${g[ours]})" "$(max ${g[theirs]})")" \
  "$(ratio "$(max ${p[ours]})" "$(max ${p[theirs]})")"
'

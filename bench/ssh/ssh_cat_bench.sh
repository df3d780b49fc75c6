#!/usr/bin/env bash
# sshcmd against OpenSSH's own client, side by side on loopback: both run
# `cat FILE` of a file of random bytes on Debian's sshd (tests/ssh/with_sshd.sh
# starts it with its default algorithms) and write the output to /dev/null.
# Prints each run's seconds and the rates of the middle runs, and sshcmd's
# rate as a share of ssh's.
#
#   bench/ssh/ssh_cat_bench.sh [SSHCMD [MIB [RUNS]]]
#
# SSHCMD defaults to the native build's tools/sshcmd/sshcmd, MIB to 256,
# RUNS to 3. Needs root (the test account), as the SSH tests do.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  sshcmd=$(realpath "${1:-$root/build/native/tools/sshcmd/sshcmd}")
  [ -x "$sshcmd" ] || { echo "no sshcmd at $sshcmd: build the native tree first" >&2; exit 1; }
  exec "$root/tests/ssh/with_sshd.sh" "$0" --inside "$sshcmd" "${2:-256}" "${3:-3}"
fi
sshcmd=$2 mib=$3 runs=$4
file=$ZV_SSH_DIR/shared/bench.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$file"
chmod 644 "$file"
# The server's own keys, as its administrator would hand them out: nothing
# is accepted on first sight.
known=$ZV_SSH_DIR/bench_known_hosts
for t in ed25519 ecdsa rsa; do
  echo "[127.0.0.1]:$ZV_SSH_PORT $(cut -d' ' -f1,2 "$ZV_SSH_DIR/host_$t.pub")"
done >"$known"
key=$ZV_SSH_DIR/user_key
run_sshcmd() {
  "$sshcmd" --port "$ZV_SSH_PORT" --user "$ZV_SSH_USER" --key "$key" --known-hosts "$known" 127.0.0.1 "cat $file"
}
run_ssh() {
  ssh -q -F none -p "$ZV_SSH_PORT" -l "$ZV_SSH_USER" -i "$key" -o IdentitiesOnly=yes -o BatchMode=yes \
    -o StrictHostKeyChecking=yes -o UserKnownHostsFile="$known" -o GlobalKnownHostsFile=/dev/null \
    127.0.0.1 "cat $file"
}
bytes=$((mib * 1024 * 1024))
# Both deliver the whole file before anything is timed.
for c in run_sshcmd run_ssh; do
  got=$($c | wc -c)
  [ "$got" -eq "$bytes" ] || { echo "$c delivered $got of $bytes bytes" >&2; exit 1; }
done
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  "$1" >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
a=() b=()
for ((i = 0; i < runs; i++)); do
  a+=("$(seconds run_sshcmd)")
  b+=("$(seconds run_ssh)")
done
middle() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
ma=$(middle "${a[@]}") mb=$(middle "${b[@]}")
echo "cat of $mib MiB on loopback, $runs runs each, side by side"
printf 'sshcmd: %s s\n' "$(printf '%.2f ' "${a[@]}")"
printf 'ssh:    %s s\n' "$(printf '%.2f ' "${b[@]}")"
ra=$(echo "$bytes / $ma / 1000000" | bc -l) rb=$(echo "$bytes / $mb / 1000000" | bc -l)
printf 'middle runs: sshcmd %.0f MB/s, ssh %.0f MB/s, sshcmd at %.2f of ssh\n' "$ra" "$rb" "$(echo "$ra / $rb" | bc -l)"
rm -f "$file"

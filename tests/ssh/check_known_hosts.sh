#!/usr/bin/env bash
# Runs the program's test, then looks the entry it left up with OpenSSH's
# own ssh-keygen -F: the line is in the format the system's client reads.
set -uo pipefail
"$@" || exit $?
file=$ZV_SSH_DIR/known_hosts_written
if ! ssh-keygen -F "[127.0.0.1]:$ZV_SSH_PORT" -f "$file" | grep -q ecdsa-sha2-nistp256; then
  echo "ssh-keygen -F does not find [127.0.0.1]:$ZV_SSH_PORT in the known_hosts written:"
  cat "$file"
  exit 1
fi
echo "ssh-keygen -F finds [127.0.0.1]:$ZV_SSH_PORT"

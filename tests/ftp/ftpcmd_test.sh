#!/usr/bin/env bash
# tools/ftpcmd against the test servers: every command, its output and its
# exit status.  ftpcmd_test.sh FTPCMD SERVERS_FILE
set -euo pipefail
ftpcmd=$1
state=$2
read -r _ user password _ <"$state"
fails=0
check() {  # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    fails=$((fails + 1))
  fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r name port root; do
  [ "$name" = login ] || [ "$name" = absent ] && continue
  # The servers on ::1 ("vsftpd6", "pyftpdlib6") are named as [ADDR]:PORT.
  case $name in *6) host="[::1]" ;; *) host=127.0.0.1 ;; esac
  f() { "$ftpcmd" --user "$user" --password "$password" "$host:$port" "$@"; }
  fa() { "$ftpcmd" --user "$user" --password "$password" --ascii "$host:$port" "$@"; }
  check "$name ls" "f 1032 binary.bin
d docs
d empty
d linkdir
d locked
f 7 name with spaces.txt
f 4 old.txt
f 29 readme.txt
d work" "$(f ls | awk '{ n = substr($0, index($0, $5)); if ($1 == "d") print n "\t" $1, n; else print n "\t" $1, $2, n }' | LC_ALL=C sort | cut -f2)"
  check "$name ls old.txt date" "2020-01-15" "$(f ls | awk '/ old.txt$/ { print $3 }')"
  check "$name pwd" "/" "$(f pwd)"
  check "$name cd" "/docs" "$(f cd docs)"
  f get readme.txt "$work/r"
  check "$name get" "$(cat "$root/readme.txt")" "$(cat "$work/r")"
  out=$(f get-new readme.txt "$work/r" || echo "status $?")
  check "$name get-new refuses" "error 80
status 1" "$out"
  fa put "$work/r" "work/ftpcmd-$name.txt"
  check "$name put" "$(cat "$root/readme.txt")" "$(cat "$root/work/ftpcmd-$name.txt")"
  f mv "work/ftpcmd-$name.txt" "work/moved-$name.txt"
  check "$name mv" "yes" "$([ -e "$root/work/moved-$name.txt" ] && echo yes)"
  f rm "work/moved-$name.txt"
  f mkdir "work/d-$name"
  check "$name mkdir" "yes" "$([ -d "$root/work/d-$name" ] && echo yes)"
  f rmdir "work/d-$name"
  check "$name rmdir" "no" "$([ -e "$root/work/d-$name" ] && echo yes || echo no)"
  out=$(f rm no-such-file || echo "status $?")
  check "$name rm missing" "error 12003|550|status 1" "$(echo "$out" | awk 'NR==1 { print } NR==2 { print $1 } NR==3 { print }' | paste -sd'|')"
done <"$state"
# --charset: names in arguments and in listings are UTF-8 whatever the
# server's set; the disk of both servers holds the UTF-8 names.
server_of() { awk -v n="$1" '$1 == n { print $2, $3 }' "$state"; }
printf 'named\n' >"$work/n"
read -r port root <<<"$(server_of pyftpdlib)"
if [ -n "${port:-}" ]; then
  "$ftpcmd" --user "$user" --password "$password" "127.0.0.1:$port" put "$work/n" "work/café 日本語.txt"
  check "utf-8 put" "named" "$(cat "$root/work/café 日本語.txt")"
  check "utf-8 ls" "f 6 café 日本語.txt" "$("$ftpcmd" --user "$user" --password "$password" --charset UTF-8 "127.0.0.1:$port" ls work |
    awk '/日本語/ { print $1, $2, substr($0, index($0, $5)) }')"
  check "utf-8 charset" "charset: UTF-8" "$("$ftpcmd" --user "$user" --password "$password" "127.0.0.1:$port" pwd 2>&1 >/dev/null | grep charset)"
  "$ftpcmd" --user "$user" --password "$password" "127.0.0.1:$port" rm "work/café 日本語.txt"
fi
read -r port root <<<"$(server_of pyftpdlib-latin1)"
if [ -n "${port:-}" ]; then
  l1() { "$ftpcmd" --user "$user" --password "$password" --charset 28591 "127.0.0.1:$port" "$@"; }
  l1 put "$work/n" "work/naïve.txt"
  check "latin-1 put" "named" "$(cat "$root/work/naïve.txt")"
  check "latin-1 ls" "naïve.txt" "$(l1 ls work | awk '/na/ { print substr($0, index($0, $5)) }')"
  out=$(l1 put "$work/n" "work/日本語.txt" || echo "status $?")
  check "latin-1 refuses what it cannot hold" "error 536870917
status 1" "$out"
  check "latin-1 nothing written" "no" "$([ -e "$root/work/日本語.txt" ] && echo yes || echo no)"
  l1 rm "work/naïve.txt"
  out=$("$ftpcmd" --charset Klingon "127.0.0.1:$port" pwd || echo "status $?")
  check "unknown charset" "error 87
status 1" "$out"
fi
out=$("$ftpcmd" --user "$user" --password wrong "127.0.0.1:$(awk '$1 == "pyftpdlib" { print $2 }' "$state")" pwd || echo "status $?")
check "wrong password" "error 12014
status 1" "$out"
[ "$fails" -eq 0 ] && echo "ftpcmd: all checks passed"
exit "$fails"

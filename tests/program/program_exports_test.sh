#!/usr/bin/env bash
# zavirev.exe exports the unpacking component's progress callbacks under
# their plain names, and each export is the very function whose address the
# program puts into the component's command record (the stdcall symbol
# _MajorStatus@12 / _MinorStatus@12): a component that binds the callbacks
# by name gets the same code as one that calls the record's addresses.
#
#   program_exports_test.sh OBJDUMP NM zavirev.exe
set -euo pipefail
objdump=$1 nm=$2 exe=$3
dump=$("$objdump" -p "$exe")
base=$(printf '%s\n' "$dump" | awk '$1 == "ImageBase" { print $2 }')
# Export address table: "[   i] +base[ o] RVA Export RVA"; names: "[   i] NAME".
rvas=$(printf '%s\n' "$dump" | sed -n '/^Export Address Table --/,/^$/p' | awk '/Export RVA/ { print $(NF-2) }')
names=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^[[:space:]]+\[/ { print $NF }')
status=0
for fn in MajorStatus MinorStatus; do
  # The name table is sorted; its index is the ordinal's position in the
  # address table here (no forwarded or ordinal-only exports).
  index=$(printf '%s\n' "$names" | grep -nx "$fn" | cut -d: -f1 || true)
  if [ -z "$index" ]; then
    echo "FAIL: $fn is not exported under its plain name; exports: $(echo $names)"
    status=1
    continue
  fi
  rva=$(printf '%s\n' "$rvas" | sed -n "${index}p")
  exported=$(( 0x$base + 0x$rva ))
  symbol=$("$nm" "$exe" | awk -v s="_${fn}@12" '$3 == s { print $1 }')
  if [ -z "$symbol" ]; then
    echo "FAIL: no symbol _${fn}@12 in $exe"
    status=1
  elif [ "$exported" -ne $(( 0x$symbol )) ]; then
    printf 'FAIL: %s exported at %x, the function is at %s\n' "$fn" "$exported" "$symbol"
    status=1
  else
    printf 'ok: %s exported at %x = _%s@12\n' "$fn" "$exported" "$fn"
  fi
done
# Nothing else is exported under a decorated name.
if printf '%s\n' "$names" | grep -q '@'; then
  echo "FAIL: decorated exports: $(printf '%s\n' "$names" | grep '@' | paste -sd' ')"
  status=1
fi
exit $status

#!/usr/bin/env bash
# Checks the symbol rules of the LERC library over its object files: no symbol (defined or
# referenced) is named lerc_*, every LercNS name lies in the inline namespace LercNS::gnrcodecs,
# every global LercNS symbol the objects define is hidden, and the C functions the objects define
# are exactly the five gnr_lerc_* names, with default visibility.
set -euo pipefail

expected_c="gnr_lerc_computeCompressedSize gnr_lerc_decode gnr_lerc_decodeToDouble gnr_lerc_encode gnr_lerc_getBlobInfo"
defined_c=()

if [ $# -eq 0 ]; then
  echo "usage: $0 object..." >&2
  exit 2
fi

status=0
found=0
for obj in "$@"; do
  # Columns of readelf -Ws: Num Value Size Type Bind Vis Ndx Name.
  while read -r bind vis ndx name; do
    case "$name" in
      lerc_*) echo "$obj: symbol named lerc_*: $name"; status=1 ;;
      gnr_lerc_*)
        if [[ "$ndx" != UND && "$bind" != LOCAL ]]; then
          defined_c+=("$name")
          if [[ "$vis" != DEFAULT ]]; then
            echo "$obj: C function not exported ($bind $vis): $name"
            status=1
          fi
        fi
        ;;
    esac
    if [[ "$name" == *6LercNS* ]]; then
      found=1
      if [[ "$name" != *6LercNS9gnrcodecs* ]]; then
        echo "$obj: LercNS name outside the inline namespace: $name"
        status=1
      fi
      if [[ "$ndx" != UND && "$bind" != LOCAL && "$vis" != HIDDEN ]]; then
        echo "$obj: LercNS symbol not hidden ($bind $vis): $name"
        status=1
      fi
    fi
  done < <(readelf -Ws --wide "$obj" | awk 'NF >= 8 && $1 ~ /^[0-9]+:$/ {print $5, $6, $7, $8}')
done

actual_c="$(printf '%s\n' "${defined_c[@]}" | sort | tr '\n' ' ' | sed 's/ $//')"
if [ "$actual_c" != "$expected_c" ]; then
  echo "C functions defined: '$actual_c', expected: '$expected_c'"
  status=1
fi

if [ "$found" -eq 0 ]; then
  echo "no LercNS symbol found: wrong objects?"
  status=1
fi
exit $status

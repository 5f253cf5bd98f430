#!/usr/bin/env bash
# The layer check passes on a clean tree and fails on one with a forbidden include, naming it.
#   check-fixtures.sh <check-layers.sh> <fixtures dir>
set -uo pipefail
checker=$1
fixtures=$2
bash "$checker" "$fixtures/clean" || { echo "FAIL: the clean fixture was refused"; exit 1; }
out=$(bash "$checker" "$fixtures/forbidden")
status=$?
echo "$out"
[ $status -eq 1 ] || { echo "FAIL: the forbidden include passed (status $status)"; exit 1; }
grep -qF "forbidden/low/Low.h:3: #include \"high/High.h\": low (layer low) may not include high (higher layer high)" <<<"$out" ||
    { echo "FAIL: the forbidden include is not named"; exit 1; }
echo "PASS"

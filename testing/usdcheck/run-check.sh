#!/usr/bin/env bash
# Runs the USD tests of FILTER with their files kept in OUT (one folder per test), checks each
# folder with real OpenUSD (one node process per folder), then runs the tests of ROUNDTRIP (when
# given) over OpenUSD's flattened files.
# Usage: run-check.sh TEST_EXECUTABLE MODULES_DIR OUT FILTER [ROUNDTRIP]
set -euo pipefail
exe=$1 modules=$2 out=$3 filter=$4 roundtrip=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
GNR_USDCHECK_OUTPUT="$out" "$exe" --gtest_filter="$filter" --gtest_brief=1
folders=0
failed=0
for folder in "$out"/*/; do
  folders=$((folders + 1))
  node "$here/check-folder.js" "$modules" "$folder" || failed=$((failed + 1))
done
if [ "$folders" -eq 0 ]; then
  echo "no output folder" >&2
  exit 1
fi
echo "$((folders - failed)) folder(s) passed, $failed failed"
[ "$failed" -eq 0 ]
if [ -n "$roundtrip" ]; then
  GNR_USDCHECK_OUTPUT="$out" GNR_USDCHECK_FLATTENED=1 "$exe" --gtest_filter="$roundtrip" --gtest_brief=1
fi

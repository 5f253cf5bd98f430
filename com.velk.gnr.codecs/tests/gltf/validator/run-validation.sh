#!/usr/bin/env bash
# Runs the glTF export tests with their files kept in OUT (one folder per test), then the Khronos
# glTF validator over each folder, one node process per folder.
# Usage: run-validation.sh TEST_EXECUTABLE MODULES_DIR OUT
set -euo pipefail
exe=$1 modules=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
GNR_GLTF_OUTPUT="$out" "$exe" --gtest_filter='GLTFExport*:GLTFEndToEnd.GLTFExport*' --gtest_brief=1
folders=0
failed=0
for folder in "$out"/*/; do
  folders=$((folders + 1))
  node "$here/validate.js" "$modules" "$folder" || failed=$((failed + 1))
done
if [ "$folders" -eq 0 ]; then
  echo "no output folder" >&2
  exit 1
fi
echo "$((folders - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
